#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up of the Windows build under Wine to the first painted frame, side by side with the
# bare Qt windows built by the same toolchain, and the sizes of the stripped programs.
#   bench/startup/wine-firstframe.sh [ROUNDS]   (30 by default)
# MCTEST_WINDOWS_BUILD (build-windows) holds mctest.exe and the floors, MCTEST_LINUX_BUILD
# (build) startup_bench, which does the timing, as on Linux, with wine as the launcher.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-30}
windows=$(cd "${MCTEST_WINDOWS_BUILD:-$root/build-windows}" && pwd)
linux=$(cd "${MCTEST_LINUX_BUILD:-$root/build}" && pwd)
bench=$linux/bench/startup/startup_bench
programs=(mctest floor_window floor_demo_text)
for file in "$bench" "${programs[@]/#/$windows/}"; do
    [[ $file == "$bench" || -f $file.exe ]] || { echo "missing $file.exe" >&2; exit 1; }
    [[ $file != "$bench" || -x $file ]] || { echo "missing $file" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=
cleanup() {
    # Only this prefix's server, and only our own Xvfb.
    [[ -n ${WINEPREFIX:-} ]] && wineserver -k 2>/dev/null || true
    [[ -n $xvfb ]] && { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT

# What teachers get is stripped: those are the programs timed and measured.
mkdir -p "$work/bin"
for program in "${programs[@]}"; do
    x86_64-w64-mingw32-strip -o "$work/bin/$program.exe" "$windows/$program.exe"
done
cp -r "$root/examples/demo" "$work/demo"

# The benchmark's own prefix, made as the tests' are (with the fonts the window asks for).
prefix=$windows/wine-prefix-bench
bash "$root/tests/windows/wine.sh" "$prefix" cmd /c exit 0 >/dev/null 2>&1

for display in $(seq 300 400); do
    [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] && continue
    Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    export DISPLAY=:$display
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    break
done
xdpyinfo >/dev/null 2>&1 || { echo "no Xvfb" >&2; exit 1; }

export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
# A server that stays, with its services and desktop process up, so that no program timed
# pays for starting them.
wineserver -k 2>/dev/null || true
wineserver -p
wine cmd /c exit 0 >/dev/null 2>&1

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$bench" --launcher wine --title 'Солнечная система' "$rounds" "$work/demo" \
    "mctest=$work/bin/mctest.exe" "floor-one-line=$work/bin/floor_window.exe" \
    "floor-demo-text=$work/bin/floor_demo_text.exe"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
floor_size=$(stat -c %s "$work/bin/floor_demo_text.exe")
printf '%-16s %12s %10s %8s\n' program "stripped B" MiB ratio
for program in "${programs[@]}"; do
    size=$(stat -c %s "$work/bin/$program.exe")
    awk -v p="$program" -v s="$size" -v f="$floor_size" \
        'BEGIN { printf "%-16s %12d %10.2f %8.3f\n", p, s, s / 1048576, s / f }'
done
