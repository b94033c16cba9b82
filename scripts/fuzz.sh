#!/usr/bin/env bash
# npm run fuzz [-- --seed N --requests N --sphere NAME]: the request fuzzer
# (test/fuzz/run.js) on the AddressSanitizer + UBSan build, leak checking on,
# every sphere of every built add-on called with generated requests inside
# the testbed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh asan >/dev/null
export VRA_BUILD_DIR=build-asan
VRA_TESTBED_PRELOAD=$(g++ -print-file-name=libasan.so)
export VRA_TESTBED_PRELOAD
export ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1:abort_on_error=0:exitcode=86
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec node test/fuzz/run.js "$@"
