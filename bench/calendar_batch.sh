#!/usr/bin/env bash
# Times `dlr calendar --batch --json` over every date of 1901-2050 (54,787 lines, one --at
# each); the target is well under one second of wall time.
# Usage: bench/calendar_batch.sh [path/to/dlr]   (default: build/dlr)
set -euo pipefail
dlr=${1:-build/dlr}

input=$(mktemp)
output=$(mktemp)
trap 'rm -f "$input" "$output"' EXIT

# One line per date: 1901-01-01 is day 365 of the days since 1900-01-01.
for ((y = 1901; y <= 2050; y++)); do
  for ((m = 1; m <= 12; m++)); do
    case $m in
      2) if ((y % 4 == 0 && (y % 100 != 0 || y % 400 == 0))); then days=29; else days=28; fi ;;
      4 | 6 | 9 | 11) days=30 ;;
      *) days=31 ;;
    esac
    for ((d = 1; d <= days; d++)); do
      printf -- '--at %04d-%02d-%02dT12:00\n' "$y" "$m" "$d"
    done
  done
done >"$input"

start=$(date +%s%N)
status=0
"$dlr" calendar --batch --json <"$input" >"$output" || status=$?
end=$(date +%s%N)

lines=$(wc -l <"$output")
errors=$(grep -c '"error"' "$output" || true)
elapsed_ms=$(((end - start) / 1000000))
echo "dates: $lines (errors: $errors), exit status $status, wall time ${elapsed_ms} ms"
if [ "$status" -ne 0 ] || [ "$lines" -ne 54787 ] || [ "$errors" -ne 0 ]; then exit 1; fi
if [ "$elapsed_ms" -ge 1000 ]; then
  echo "slower than the one-second target" >&2
  exit 1
fi
