#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program: the desktop window when a display is
# there and no arguments are given, else the command line with the arguments (without any: the
# chart of the present moment).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/install-deps.sh
dlr_ensure_packages "${dlr_packages_build[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "$#" -eq 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cmake --build build --target dlr-gui
  exec build/dlr-gui
fi
cmake --build build --target dlr
if [ "$#" -eq 0 ]; then set -- cast; fi
exec build/dlr "$@"
