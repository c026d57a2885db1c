#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A longer fuzz run than CI's, with CI's options: tools/fuzz.sh TARGET MINUTES WORKERS
# TARGET is testfile or picture. Each finding is minimized and kept in build-fuzz/findings/,
# ready to be added to tests/fuzz/regressions/TARGET/ with its fix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
target=${1:?usage: tools/fuzz.sh testfile|picture MINUTES WORKERS}
minutes=${2:-15}
workers=${3:-$(nproc)}
case $target in
    testfile) options=(-max_len=65536 -len_control=0) ;;
    picture) options=(-max_len=65536 -len_control=0 -keep_seed=1) ;;
    *) echo "tools/fuzz.sh: no fuzz target $target" >&2; exit 2 ;;
esac
bash tools/setup.sh test
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
# As tools/test.sh sets them, and why.
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp"
fuzzer=build-fuzz/tests/fuzz/fuzz_$target
corpus=build-fuzz/corpus/$target
findings=build-fuzz/findings/$target
mkdir -p "$corpus" "$findings"
inputs=("$corpus" "tests/fuzz/corpus/$target")
[[ -d tests/fuzz/regressions/$target ]] && inputs+=("tests/fuzz/regressions/$target")
log=build-fuzz/fuzz-$target.log
echo "fuzz: $target for $minutes min with $workers workers (log in $log)"
# libFuzzer's fork mode: the workers share one corpus; a worker that finds a fault leaves it
# and the run goes on until the time is up.
"$fuzzer" -fork="$workers" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
    -max_total_time=$((minutes * 60)) -timeout=10 -malloc_limit_mb=256 -print_final_stats=1 \
    "${options[@]}" -artifact_prefix="$findings/" "${inputs[@]}" >"$log" 2>&1 || true
shopt -s nullglob
for finding in "$findings"/crash-* "$findings"/leak-* "$findings"/oom-* "$findings"/timeout-*; do
    [[ $finding == *.min ]] && continue
    "$fuzzer" -minimize_crash=1 -max_total_time=60 -timeout=10 -malloc_limit_mb=256 \
        "${options[@]}" -exact_artifact_path="$finding.min" "$finding" >/dev/null 2>&1 || true
done
echo "fuzz: the last report: $(grep -E '^#[0-9]+' "$log" | tail -n 1)"
echo "fuzz: findings: $(find "$findings" -type f ! -name '*.min' | wc -l) (minimized: *.min)"
