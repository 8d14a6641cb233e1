#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program: the desktop window when a display is
# there and no arguments are given, else the command line with the arguments (without any: the
# chart of the present moment). What the set-up and the build print goes to standard error, so
# that the program's own output can be piped: ./run.sh calendar --terms 2024 --json | jq .
set -euo pipefail
cd "$(dirname "$0")"
source scripts/install-deps.sh
dlr_ensure_packages "${dlr_packages_build[@]}" >&2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "$#" -eq 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cmake --build build --target dlr-gui >&2
  exec build/dlr-gui
fi
cmake --build build --target dlr >&2
if [ "$#" -eq 0 ]; then set -- cast; fi
exec build/dlr "$@"
