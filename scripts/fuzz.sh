#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz/, then runs every one of them for a bounded time with a fixed seed on a copy of its
# corpus (fuzz/corpus/<name>/ plus what build-fuzz/fuzz/<name>_seeds writes, when that exists).
# Fails when any fuzzer finds a crash, a hang, a leak or runs out of memory; the reproducers are
# left in build-fuzz/artifacts/. DLR_FUZZ_SECONDS overrides the 60 seconds per fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-fuzz
seconds=${DLR_FUZZ_SECONDS:-60}
cxx=${DLR_FUZZ_CXX:-clang++-14}

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-O1 -fsanitize=fuzzer-no-link" -DDLR_FUZZ=ON -DDLR_SANITIZE=ON \
  -DDLR_BUILD_TESTS=OFF -DDLR_BUILD_BENCH=OFF -DDLR_WERROR=ON >/dev/null
cmake --build "$build" --target fuzzers

mkdir -p "$build/artifacts"
failed=()
shopt -s nullglob
for fuzzer in "$build"/fuzz/*_fuzz; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer" _fuzz)
  work="$build/corpus-run/$name"
  rm -rf "$work"
  mkdir -p "$work"
  if [ -d "fuzz/corpus/$name" ]; then cp -R "fuzz/corpus/$name/." "$work/"; fi
  if [ -x "$build/fuzz/${name}_seeds" ]; then "$build/fuzz/${name}_seeds" "$work"; fi
  echo "== Fuzzing $name for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$fuzzer" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" "$work"; then
    failed+=("$name")
  fi
done

if [ "${#failed[@]}" -ne 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]} (see $build/artifacts/)" >&2
  exit 1
fi
