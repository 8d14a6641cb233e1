#!/usr/bin/env bash
# The desktop program's speed: cold start of dlr-gui to the first painted chart (target under
# 300 ms), each control handler with its recast and redraw (target under 5 ms), and the peak
# resident memory of the window. Runs the real program on its own Xvfb display.
#
#   bench/gui_bench.sh [BUILD_DIR] [STARTS] [HANDLER_RUNS]     (defaults: build 10 200)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
starts=${2:-10}
runs=${3:-200}
gui="$build/dlr-gui"
[ -x "$gui" ] || { echo "no $gui: build the target dlr-gui first" >&2; exit 2; }

display=""
for n in $(seq 120 300); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 2; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done

export DISPLAY="$display" QT_QPA_PLATFORM=xcb LANG=C.UTF-8
echo "cold start to the first painted chart ($starts starts, ms):"
times=()
for i in $(seq "$starts"); do
  t0=$(date +%s%N)
  out=$("$gui" --memory-settings --report-first-paint)
  t1=$(awk '/^first-paint/ {print $2}' <<<"$out")
  ms=$(( (t1 - t0) / 1000000 ))
  times+=("$ms")
  printf '  run %2d: %4d ms\n' "$i" "$ms"
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
median=$(sed -n "$(( (starts + 1) / 2 ))p" <<<"$sorted")
worst=$(tail -1 <<<"$sorted")
echo "  median $median ms, worst $worst ms (target < 300 ms)"

echo "handlers, recast and redraw ($runs runs each; mean, worst, and mean of the logic alone;"
echo "µs; target < 5000 µs):"
"$gui" --memory-settings --bench-handlers "$runs" | awk '
  /^handler/ { printf "  %-22s %8.1f %8.1f %8.1f\n", $2, $3, $4, $5 }
  /^peak-rss-kb/ { printf "peak resident memory: %.1f MiB\n", $2 / 1024 }'
