#!/usr/bin/env bash
# Runs a fixed set of sample commands through two builds of dlr and fails unless every output
# byte and every exit status is the same: the guard of a change that must not change behaviour.
# The samples cover `cast` (every day pillar, hour branch and month general, all six layouts),
# `calendar` (moments and the solar terms of years across the table), `shensha`, and `db`
# (databases made by the program itself, plain and compressed and enciphered, read back by
# `dump`, `info` and `check`).
#
# Usage: scripts/compare-outputs.sh BEFORE_DLR [AFTER_DLR]   (AFTER_DLR defaults to build/dlr)
#        scripts/compare-outputs.sh --record DLR DIR          (writes the outputs of one build)
set -euo pipefail

# record DLR DIR: runs every sample with DLR, one file per sample in DIR.
record() {
  local dlr work out
  dlr=$(realpath "$1")
  out=$(realpath -m "$2")
  mkdir -p "$out"
  work=$(mktemp -d)
  # Each sample: its name, then the arguments; standard input comes from $input when set.
  sample() {
    local name=$1
    shift
    local status=0
    (cd "$work" && "$dlr" "$@" <"${input:-/dev/null}" >"$out/$name.out" 2>"$out/$name.err") ||
      status=$?
    echo "$status" >"$out/$name.status"
  }

  local stems=(甲 乙 丙 丁 戊 己 庚 辛 壬 癸)
  local branches=(子 丑 寅 卯 辰 巳 午 未 申 酉 戌 亥)
  input=$work/cast.txt
  for ((n = 0; n < 60; n++)); do
    for hour in "${branches[@]}"; do
      for general in "${branches[@]}"; do
        echo "--day-pillar ${stems[n % 10]}${branches[n % 12]} --hour-branch $hour --general $general"
      done
    done
  done >"$input"
  sample cast-batch-json cast --batch --json --at 2020-06-15T10:00
  input=$work/moments.txt
  local moments=(1901-02-19T00:00 1949-10-01T15:00 1984-03-01T23:30 2000-01-01T00:00
    2020-02-04T17:04 2020-02-04T17:03 2024-02-10T12:00 2033-12-22T11:45 2050-12-31T23:59)
  printf -- '--at %s\n' "${moments[@]}" >"$input"
  sample cast-batch-moments cast --batch --json --jieqi
  sample calendar-batch calendar --batch --json
  sample shensha-batch shensha --batch --json --selection "$work/none.dat"
  unset input
  for moment in "${moments[@]}"; do
    sample "cast-$moment" cast --at "$moment" --jieqi --birth 1984-03-01 --sex male
    sample "calendar-$moment" calendar --at "$moment"
    sample "shensha-$moment" shensha --at "$moment" --selection "$work/none.dat"
  done
  for body in 0 1 2 3 4 5; do
    sample "cast-body-$body" cast --at 2020-02-04T17:04 --layout "$body"
  done
  sample cast-pillars cast --at 2020-02-04T17:04 --day-pillar 甲子 --hour-branch 子 --general 亥 --json
  sample cast-bad cast --at 1800-01-01T00:00
  for year in 1901 1984 2020 2050; do sample "terms-$year" calendar --terms "$year" --json; done
  sample shensha-items shensha --items --selection "$work/none.dat"

  local fields=(Id:AutoInc S:String:8 Sm:Smallint W:Word I:Integer L:Largeint B:Boolean F:Float
    C:Currency D:Date Tm:Time DT:DateTime M:Memo G:Graphic FC:FixedChar:3)
  sample db-create db create plain.dat --comment 案例库
  sample db-create-packed db create packed.dat --compress --level max --encrypt Twofish \
    --password pw --crc32
  for db in plain packed; do
    local pw=()
    [ "$db" = packed ] && pw=(--password pw)
    sample "db-$db-table" db create-table "$db.dat" T "${fields[@]}"
    sample "db-$db-index" db create-index "$db.dat" T ByS S Sm --descending
    input=$work/records.txt
    cat >"$input" <<'EOF'
{"S":"甲子","Sm":-3,"W":65535,"I":-70000,"L":-1099511627776,"B":true,"F":1.25,"C":2.5,"D":"2020-02-04","Tm":"00:01:01.234","DT":"2020-02-04T01:02:03.004","M":"第一行\r\n第二行","G":"AAEC/w==","FC":"abc"}
{"Id":100,"F":"NaN","C":"-Infinity","D":{"day":0},"Tm":{"ms":-1},"DT":{"ms":"Infinity"},"B":false}
{"S":"x","F":1e300,"DT":"2020-02-04 10:30"}
{"S":"乙丑","Sm":7,"F":-0.5,"D":"1899-12-30","M":"短","DT":"1600-01-01T00:00"}
{"S":"甲戌","Sm":7,"I":3,"G":""}
EOF
    sample "db-$db-insert" db insert "$db.dat" --table T "${pw[@]}"
    unset input
    sample "db-$db-update" db update "$db.dat" --table T --filter "Sm = 7" --set I=42 "${pw[@]}"
    sample "db-$db-delete" db delete "$db.dat" --table T --filter "S = 'x'" "${pw[@]}"
    sample "db-$db-info" db info "$db.dat" "${pw[@]}"
    sample "db-$db-info-json" db info "$db.dat" --json "${pw[@]}"
    sample "db-$db-dump" db dump "$db.dat" --table T "${pw[@]}"
    sample "db-$db-dump-json" db dump "$db.dat" --table T --json "${pw[@]}"
    sample "db-$db-dump-index" db dump "$db.dat" --table T --index ByS --json "${pw[@]}"
    sample "db-$db-dump-filter" db dump "$db.dat" --table T --filter "(S = '甲*') or (I > 0)" \
      "${pw[@]}"
    sample "db-$db-dump-bad-filter" db dump "$db.dat" --table T --filter "S = 甲子" "${pw[@]}"
    sample "db-$db-dump-no-table" db dump "$db.dat" --table U "${pw[@]}"
    sample "db-$db-check" db check "$db.dat" "${pw[@]}"
  done
  sample db-wrong-password db info packed.dat --password wrong
  sample db-missing db info missing.dat
  printf 'not a database at all' >"$work/junk.dat"
  sample db-junk db dump junk.dat --table T
  sample db-junk-check db check junk.dat
  rm -rf "$work"
}

if [ "${1:-}" = --record ]; then
  record "$2" "$3"
  exit 0
fi
before=${1:?usage: $0 BEFORE_DLR [AFTER_DLR]}
after=${2:-build/dlr}
dirs=$(mktemp -d)
trap 'rm -rf "$dirs"' EXIT
record "$before" "$dirs/before"
record "$after" "$dirs/after"
if diff -r "$dirs/before" "$dirs/after"; then
  echo "Outputs are the same: $(find "$dirs/before" -type f | wc -l) files compared"
else
  echo "Outputs differ" >&2
  exit 1
fi
