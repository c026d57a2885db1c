#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A question whose picture's header claims far more than the file holds, beside the same
# question with a sound 32x32 PNG: the real program under Xvfb up to the question shown
# (peak resident memory and processor time at that moment, and the time from the start to
# the question's title), and mctest-check on the same test (time and peak memory), as the
# median of ROUNDS rounds, for each build named (a folder holding mctest and mctest-check).
# Usage: bench/claimed-picture.sh ROUNDS NAME=BUILD-DIR... 
# PICTURE=FILE in the environment is the hostile file; by default a PNG of 32x32 whose text
# chunk before the pixels claims 1.8 GB, as fuzz_picture finds them.
set -euo pipefail
rounds=$1
shift
hostile=${PICTURE:-}
work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

python3 - "$work" "$hostile" <<'PY'
import pathlib, struct, sys, zlib
work = pathlib.Path(sys.argv[1])
def chunk(kind, data, length=None):
    return (struct.pack(">I", len(data) if length is None else length) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data)))
def png(side, extra=b""):
    rows = b"".join(b"\0" + bytes([200, 80, 30]) * side for _ in range(side))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)) +
            extra + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
claimed = (pathlib.Path(sys.argv[2]).read_bytes() if sys.argv[2] else
           png(32, chunk(b"tEXt", b"Comment\0" + b"x" * 240, length=1_800_000_000)))
text = "Тест\nОписание\n.\nДа\n0\n.\nВопрос\n\\p.png\nА\n.1\n".replace("\n", "\r\n")
for name, picture in (("sound", png(32)), ("claimed", claimed)):
    folder = work / name
    folder.mkdir()
    (folder / "test.txt").write_bytes(text.encode("cp1251"))
    (folder / "p.png").write_bytes(picture)
    print(f"{name}: {len(picture)} bytes")
PY

Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"

title_of() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        xdotool getwindowname "$id" 2>/dev/null
    done
}
wait_title() {
    local tries=400
    while ((tries-- > 0)); do
        title_of | grep -qxF "$1" && return 0
        sleep 0.05
    done
    echo "claimed-picture: no window titled '$1'" >&2
    return 1
}

# One run of the program: "seconds-to-question cpu-seconds peak-KiB".
program_run() {
    local start id ticks
    start=$(date +%s.%N)
    (cd "$work/$1" && exec "$2/mctest") >/dev/null 2>&1 &
    app_pid=$!
    wait_title 'Тест'
    for id in $(xdotool search --onlyvisible --pid "$app_pid"); do
        xdotool windowfocus "$id" key Return 2>/dev/null || true
    done
    wait_title 'Вопрос  1'
    local shown
    shown=$(date +%s.%N)
    # The picture is drawn with the question; a moment for the frame to go out.
    sleep 0.5
    ticks=$(awk '{print $14 + $15}' "/proc/$app_pid/stat")
    awk -v t="$(echo "$shown - $start" | bc)" -v c="$ticks" -v hz="$(getconf CLK_TCK)" \
        '/^VmHWM:/ {printf "%.2f %.2f %d\n", t, c / hz, $2}' "/proc/$app_pid/status"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
}

check_run() {
    /usr/bin/time -f '%e %M' -o "$work/time" "$2/mctest-check" "$work/$1" >/dev/null 2>&1 || true
    tail -n 1 "$work/time"
}

# The median round of "a b c" lines, by the first field.
median() { sort -n | awk '{l[NR] = $0} END {print l[int((NR + 1) / 2)]}'; }

printf '%-10s %-8s %-38s %s\n' build picture "mctest: to the question, cpu, peak RSS" \
    "mctest-check: time, peak RSS"
for named in "$@"; do
    build=$(realpath "${named#*=}")
    for name in sound claimed; do
        program=$(for ((i = 0; i < rounds; i++)); do program_run "$name" "$build"; done | median)
        check=$(for ((i = 0; i < rounds; i++)); do check_run "$name" "$build"; done | median)
        read -r seconds cpu kib <<<"$program"
        read -r cseconds ckib <<<"$check"
        printf '%-10s %-8s %5.2f s, %5.2f s cpu, %7.1f MiB        %5.2f s, %7.1f MiB\n' \
            "${named%%=*}" "$name" "$seconds" "$cpu" "$(echo "$kib / 1024" | bc -l)" "$cseconds" \
            "$(echo "$ckib / 1024" | bc -l)"
    done
done
