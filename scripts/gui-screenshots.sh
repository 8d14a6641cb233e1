#!/usr/bin/env bash
# Makes screenshots of the desktop program's windows under Xvfb (see tests/ui/e2e/screenshots.py)
# and copies the main window's into docs/images/ for the README.
#   scripts/gui-screenshots.sh [OUT_DIR]      (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-deps.sh
dlr_ensure_packages "${dlr_packages_build[@]}" "${dlr_packages_gui_test[@]}"
out=${1:-build/screenshots}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target dlr-gui
/usr/bin/python3 tests/ui/e2e/screenshots.py --gui build/dlr-gui --out "$out"
mkdir -p docs/images
cp "$out/main-window.png" docs/images/main-window.png
echo "docs/images/main-window.png"
