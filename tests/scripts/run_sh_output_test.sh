#!/usr/bin/env bash
# ./run.sh passes the program's output through untouched: whatever the set-up and the build
# print goes to standard error, so that the output of a verb can be piped into another program.
set -euo pipefail
root=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY "$root/run.sh" calendar --terms 2024 --json >"$out"
python3 -m json.tool "$out" >/dev/null
grep -q '"year":2024' "$out"
