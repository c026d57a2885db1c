#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the release preset and runs every benchmark, each side by side with its reference.
# Usage: bash bench/run-all.sh [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-30}
cd "$root"
bash tools/setup.sh test >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
build="$root/build-release"

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

echo "== Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(date -u +%F)"

echo "== Pictures, one per format: the program's loader against the format's own decoder, Qt's reader and the naive decode"
"$build/bench/picture_bench"

echo "== The whole question step with each picture, against the step without one, the loader alone and the own decoder"
"$build/bench/step/step_bench"

echo "== Start-up to the first frame and the memory then, against a bare Qt window (median of $rounds rounds)"
cp -r "$root/examples/demo" "$work/demo"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# With a session bus, as on a desktop: without one the program does without the bus that
# the floor still tries to start.
dbus-run-session -- "$build/bench/startup/startup_bench" "$rounds" "$work/demo" \
    mctest="$build/mctest" floor="$build/bench/startup/floor_window" \
    floor-demo-text="$build/bench/startup/floor_demo_text"

echo "== The old question under the new caption, before a picture is shown (median of 15 rounds)"
djpeg -pnm examples/demo/pictures/moon.jpg >"$work/moon.ppm"
cjpeg -progressive -sample 1x1 -quality 90 "$work/moon.ppm" >"$work/progressive444.jpg"
convert "$work/moon.ppm" -colors 256 "$work/moon.gif"
convert "$work/moon.ppm" -resize 6000x4000 "$work/moon6000.png"
QT_QPA_PLATFORM=xcb "$build/bench/stale/stale_bench" 15 examples/demo/saturn.png \
    examples/demo/pictures/moon.jpg "$work/progressive444.jpg" "$work/moon.gif" "$work/moon6000.png"

echo "== The start-up check as the file grows, against iconv (median of 15 rounds)"
"$build/bench/check/check_bench" 15

echo "== Files that cost the most to check, against wc -l (median of 3 rounds)"
bash "$root/bench/hostile-files.sh" 3 mctest-check="$build/mctest-check"

echo "== A picture whose header claims 1.8 GB, against a sound one (median of 5 rounds)"
bash "$root/bench/claimed-picture.sh" 5 release="$build"

echo "== The proof sheet of tests with 12-megapixel photos, against the plain check (median of 5)"
"$build/bench/preview/preview_bench" 5 "$build/mctest-check"

echo "== The code-page guess against uchardet on fortunes-ru in each code page"
"$build/bench/encoding/encoding_bench"

echo "== Peak memory on X11 and on Wayland (median of 5 rounds)"
bash "$root/bench/platform-memory.sh" 5 mctest="$build/mctest"
