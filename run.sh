#!/usr/bin/env bash
# Installs what is missing, builds, and shows the chart of the present moment.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/install-deps.sh
dlr_ensure_packages "${dlr_packages_build[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target dlr
if [ "$#" -eq 0 ]; then set -- cast; fi
exec build/dlr "$@"
