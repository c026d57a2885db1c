#!/usr/bin/env bash
# Installs what is missing, builds mctest and runs the whole test suite: in the default build,
# then a short fuzz run of each fuzz target, then the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh test
cmake --workflow --preset default

# About a minute of fuzzing in all, on top of the seeds in tests/fuzz/corpus/. An input that
# finds a fault is left as build-fuzz/fault-<target>-*: add it to tests/fuzz/regressions/.
cmake --preset fuzz
cmake --build --preset fuzz
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp"
for target in testfile picture; do
    case $target in
        testfile) options=(-max_len=8192) ;;
        picture) options=(-max_len=65536 -keep_seed=1) ;;
    esac
    mkdir -p "build-fuzz/corpus/$target"
    echo "fuzz: $target"
    "build-fuzz/tests/fuzz/fuzz_$target" -max_total_time=30 -timeout=10 -print_final_stats=1 \
        "${options[@]}" -artifact_prefix="build-fuzz/fault-$target-" \
        "build-fuzz/corpus/$target" "tests/fuzz/corpus/$target"
done

cmake --workflow --preset asan
