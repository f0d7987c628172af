#!/usr/bin/env bash
# run_fuzzer.sh FUZZER CORPUS WORK RUNS [extra libFuzzer flags...]
# Replays every input in CORPUS (the seeds and the crash regressions), then tries RUNS new inputs. New
# inputs go to WORK, never into the repository; a crash leaves its input in WORK (crash-*) and fails.
set -euo pipefail
fuzzer="$1" corpus="$2" work="$3" runs="$4"
shift 4
if [ ! -x "$fuzzer" ]; then
  echo "no fuzzer at $fuzzer (clang with libFuzzer is not installed); skipped"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work/found"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
exec nice "$fuzzer" -runs="$runs" -seed=1 -max_len=65536 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$@" "$work/found" "$corpus"
