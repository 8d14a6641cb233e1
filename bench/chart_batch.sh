#!/usr/bin/env bash
# Times `dlr VERB --batch --json` over every chart of 60 day pillars x 12 hour branches x 12
# month generals (8,640 lines) against a target of wall time in milliseconds. cast_batch.sh and
# explain_batch.sh call it with their verb and target.
# Usage: bench/chart_batch.sh VERB TARGET_MS [path/to/dlr]   (default: build/dlr)
set -euo pipefail
verb=$1
target_ms=$2
dlr=${3:-build/dlr}
stems=(甲 乙 丙 丁 戊 己 庚 辛 壬 癸)
branches=(子 丑 寅 卯 辰 巳 午 未 申 酉 戌 亥)

input=$(mktemp)
output=$(mktemp)
trap 'rm -f "$input" "$output"' EXIT

for ((n = 0; n < 60; n++)); do
  day=${stems[n % 10]}${branches[n % 12]}
  for hour in "${branches[@]}"; do
    for general in "${branches[@]}"; do
      echo "--day-pillar $day --hour-branch $hour --general $general"
    done
  done
done >"$input"

start=$(date +%s%N)
status=0
"$dlr" "$verb" --batch --json --at 2020-06-15T10:00 <"$input" >"$output" || status=$?
end=$(date +%s%N)

lines=$(wc -l <"$output")
errors=$(grep -c '"error"' "$output" || true)
elapsed_ms=$(((end - start) / 1000000))
echo "charts: $lines (errors: $errors), exit status $status, wall time ${elapsed_ms} ms"
if [ "$status" -ne 0 ] || [ "$lines" -ne 8640 ] || [ "$errors" -ne 0 ]; then exit 1; fi
if [ "$elapsed_ms" -ge "$target_ms" ]; then
  echo "slower than the target of ${target_ms} ms" >&2
  exit 1
fi
