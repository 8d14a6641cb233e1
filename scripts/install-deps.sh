#!/usr/bin/env bash
# Installs the Debian packages that the build needs, and only those that are missing, so a
# second run costs one dpkg query. Sourced by run.sh and test.sh; usable on its own as
#   scripts/install-deps.sh [build|test|gui-test|fuzz|tools|all]
set -euo pipefail

dlr_packages_build=(cmake ninja-build g++ pkg-config zlib1g-dev libbotan-2-dev libicu-dev
  libcli11-dev nlohmann-json3-dev rapidjson-dev libgtest-dev libbenchmark-dev libsqlite3-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev fonts-noto-cjk libxcb1-dev libxcb-xtest0-dev
  libxcb-keysyms1-dev)
# What the desktop program's tests, end-to-end tests, screenshots and packaging checks need: a
# virtual display (xvfb-run needs xauth), a private D-Bus session with the accessibility bus, and
# the tools that drive them.
dlr_packages_gui_test=(xvfb xauth dbus-daemon dbus-bin at-spi2-core python3 python3-pyatspi python3-gi
  gir1.2-atspi-2.0 python3-xlib xdotool xclip imagemagick desktop-file-utils)
dlr_packages_fuzz=(clang-14 libclang-rt-14-dev)
dlr_packages_tools=(liberfa-dev)

dlr_missing_packages() {
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$pkg"
    fi
  done
}

dlr_ensure_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    echo "This machine has no apt-get. Please install these packages (or their equivalents):" >&2
    printf '  %s\n' "$@" >&2
    return 1
  fi
  local missing
  mapfile -t missing < <(dlr_missing_packages "$@")
  [ "${#missing[@]}" -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo=(sudo); else
      echo "Not root and no sudo: please install: ${missing[*]}" >&2
      return 1
    fi
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case "${1:-build}" in
    build) dlr_ensure_packages "${dlr_packages_build[@]}" ;;
    test) dlr_ensure_packages "${dlr_packages_build[@]}" "${dlr_packages_gui_test[@]}" \
      "${dlr_packages_fuzz[@]}" ;;
    gui-test) dlr_ensure_packages "${dlr_packages_gui_test[@]}" ;;
    fuzz) dlr_ensure_packages "${dlr_packages_fuzz[@]}" ;;
    tools) dlr_ensure_packages "${dlr_packages_tools[@]}" ;;
    all) dlr_ensure_packages "${dlr_packages_build[@]}" "${dlr_packages_gui_test[@]}" \
      "${dlr_packages_fuzz[@]}" "${dlr_packages_tools[@]}" ;;
    *) echo "usage: $0 [build|test|gui-test|fuzz|tools|all]" >&2; exit 2 ;;
  esac
fi
