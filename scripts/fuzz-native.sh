#!/usr/bin/env bash
# npm run fuzz:native [-- SECONDS]: builds the parsers' libFuzzer targets
# (clang, into build-fuzz/) and runs each for SECONDS (default 60), starting
# from its seed corpus in test/fuzz/native/corpus/<target>/. Inputs found on
# the way are kept in build-fuzz/corpus/<target>/ (the repository's corpus is
# only read); an input that breaks a target is written to
# build-fuzz/crashes/<target>-* and the run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: fuzz-native.sh [SECONDS]" >&2; exit 2; }
bash scripts/setup.sh fuzz

dir=build-fuzz
if [ ! -f "$dir/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$dir" -DVRA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$dir" -j2 -- --no-print-directory >/dev/null

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for target in "$dir"/fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  mkdir -p "$dir/corpus/$name" "$dir/crashes"
  echo "fuzz:native: $name for ${seconds} s" >&2
  if ! "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$dir/crashes/$name-" \
      "$dir/corpus/$name" "test/fuzz/native/corpus/$name" >"$dir/$name.log" 2>&1; then
    failed+=("$name")
    grep -E 'ERROR|property broken|runtime error|SUMMARY|Test unit written' "$dir/$name.log" >&2 || tail -20 "$dir/$name.log" >&2
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$dir/$name.log" | tr '\n' ' ' >&2; echo >&2
done
if ((${#failed[@]})); then
  echo "fuzz:native: broken: ${failed[*]} (inputs in $dir/crashes/)" >&2
  exit 1
fi
echo "fuzz:native: clean" >&2
