#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds mctest and runs the whole test suite: in the default build,
# then a short fuzz run of each fuzz target, then the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh test

# A workflow's build and tests. CTest counts a skipped test (status 77: no Orca beside the
# user's own) as no failure; on CI (CI=true), where every test can run, a skip fails the run.
workflow() {
    local log
    log=$(mktemp)
    cmake --workflow --preset "$1" 2>&1 | tee "$log"
    if [[ -n ${CI:-} ]] && grep -q '^The following tests did not run:' "$log"; then
        sed -n '/^The following tests did not run:/,/^$/p' "$log" >&2
        rm -f "$log"
        echo "tools/test.sh: tests were skipped on CI, where every test must run" >&2
        exit 1
    fi
    rm -f "$log"
}
workflow default

# The Windows build, under Wine: its suites, the programs end to end, the checker. It needs
# Qt SVG's upstream source, which Debian's archive lacks (README, Windows); CI has it.
if [[ -f ${MCTEST_QT_SOURCES:-/nonexistent}/qtsvg-everywhere-src-6.4.2.tar.xz ]]; then
    bash tools/windows.sh test
elif [[ -n ${CI:-} ]]; then
    echo "tools/test.sh: MCTEST_QT_SOURCES holds no qtsvg-everywhere-src-6.4.2.tar.xz" >&2
    exit 1
else
    echo "tools/test.sh: the Windows build is not tested: MCTEST_QT_SOURCES names no folder" \
        "with qtsvg-everywhere-src-6.4.2.tar.xz (README, Windows)" >&2
fi

# About a minute of fuzzing in all, on top of the seeds in tests/fuzz/corpus/, with inputs of
# up to 64 KiB: large enough for a file's structure past its first blocks. An input that
# finds a fault is left as build-fuzz/fault-<target>-*: add it to tests/fuzz/regressions/.
cmake --preset fuzz
cmake --build --preset fuzz
# intercept_tls_get_addr=0: the sanitizer runtimes of clang 14 and gcc 12 can take a dynamic
# TLS block for glibc 2.19's and crash LeakSanitizer's tracer (google/sanitizers#1322).
# allocator_may_return_null=1: an oversized allocation fails as it does outside the sanitizer;
# libmng, under Qt's MNG plugin, asks calloc for nearly 2^64 bytes on some files and takes the
# failure in its stride.
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp"
for target in testfile picture; do
    case $target in
        testfile) options=(-max_len=65536 -len_control=0) ;;
        picture) options=(-max_len=65536 -len_control=0 -keep_seed=1) ;;
    esac
    inputs=("build-fuzz/corpus/$target" "tests/fuzz/corpus/$target")
    [[ -d tests/fuzz/regressions/$target ]] && inputs+=("tests/fuzz/regressions/$target")
    mkdir -p "build-fuzz/corpus/$target"
    echo "fuzz: $target"
    # Any one allocation beyond the loader's limit of 128 MiB, with as much again for the
    # sanitizer's own, fails the run: a small file must not claim gigabytes.
    "build-fuzz/tests/fuzz/fuzz_$target" -max_total_time=30 -timeout=10 -print_final_stats=1 \
        -malloc_limit_mb=256 \
        "${options[@]}" -artifact_prefix="build-fuzz/fault-$target-" "${inputs[@]}"
done

workflow asan
