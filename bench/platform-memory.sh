#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Peak memory of the program on X11 and on Wayland, side by side in one run: a private Xvfb,
# a weston nested on it, and each program started in turn on both, in alternating order,
# taking the whole demo test by keyboard. The peak is VmHWM from /proc, read once the window
# is first on screen and again on the result screen, before Ok ends the program.
#
#   bash bench/platform-memory.sh [ROUNDS] [NAME=PROGRAM...]   (default: mctest of the release build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
shift || true
programs=("$@")
((${#programs[@]} > 0)) || programs=("mctest=$root/build-release/mctest")

work=$(mktemp -d)
pids=()
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime HOME=$work LC_ALL=C.UTF-8
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
weston --backend=x11-backend.so --socket=bench-wayland --width=1024 --height=768 \
    --use-pixman --idle-time=0 --no-config --log="$work/weston.log" &
pids+=($!)
for _ in $(seq 100); do [[ -S $XDG_RUNTIME_DIR/bench-wayland ]] && break; sleep 0.1; done
weston_win=$(xwininfo -root -children | awk '$2 == "\"Weston" && $3 == "Compositor" {print $1}')
[[ -n $weston_win ]] || { echo "weston did not start" >&2; exit 1; }
cp -r "$root/examples/demo" "$work/demo"

# The client area's bounds on screen: the background colour's.
client_on_screen() {
    import -window root "$work/shot.png"
    [[ $(convert "$work/shot.png" -fill black +opaque 'rgb(128,255,128)' -format '%@' info: \
        2>/dev/null) == 422x395+* ]]
}
peak() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }

# Runs program $1 on platform $2 (xcb or wayland) once; prints the two peaks in KiB.
run_once() {
    local program=$1 platform=$2 pid shown done status=0
    (cd "$work/demo" && QT_QPA_PLATFORM=$platform WAYLAND_DISPLAY=bench-wayland \
        exec "$program") >/dev/null 2>"$work/stderr" &
    pid=$!
    for _ in $(seq 200); do client_on_screen && break; sleep 0.05; done
    sleep 0.3
    shown=$(peak "$pid")
    if [[ $platform == xcb ]]; then
        xdotool windowfocus "$(xdotool search --onlyvisible --pid "$pid" | head -n1)"
    else
        # X input goes to weston, which hands the keys to the client it has focused.
        xdotool windowfocus "$weston_win"
    fi
    # Ok on the intro, then the first answer and Ok for each of the six questions.
    xdotool key --delay 150 Return 1 Return 1 Return 1 Return 1 Return 1 Return 1 Return
    sleep 0.5
    done=$(peak "$pid")
    xdotool key Return
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill "$pid" 2>/dev/null && status=1
    wait "$pid" || status=$?
    if ((status != 0)); then
        echo "$program on $platform did not end on Ok (status $status):" >&2
        cat "$work/stderr" >&2
        exit 1
    fi
    echo "$shown $done"
}

echo "== Peak memory on X11 and Wayland (VmHWM, KiB; $rounds rounds, alternating order)"
for ((round = 0; round < rounds; round++)); do
    for entry in "${programs[@]}"; do
        name=${entry%%=*}
        platforms=(xcb wayland)
        ((round % 2)) && platforms=(wayland xcb)
        for platform in "${platforms[@]}"; do
            peaks=$(run_once "$(realpath "${entry#*=}")" "$platform") || exit 1
            echo "$name $platform $peaks"
        done
    done
done >"$work/results"

# Medians per program and platform, and Wayland over X11.
awk '
    function median(list, n,   sorted, i, j, t) {
        for (i = 1; i <= n; i++) sorted[i] = list[i]
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++)
            if (sorted[j] < sorted[i]) { t = sorted[i]; sorted[i] = sorted[j]; sorted[j] = t }
        return n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
    }
    { key = $1 " " $2; n[key]++; shown[key, n[key]] = $3; done[key, n[key]] = $4
      if (!($1 in seen)) { seen[$1] = 1; order[++names] = $1 } }
    END {
        printf "| program | platform | first frame MiB | whole test MiB | Wayland / X11 |\n"
        printf "| --- | --- | ---: | ---: | ---: |\n"
        for (i = 1; i <= names; i++) {
            for (p = 1; p <= 2; p++) {
                platform = p == 1 ? "xcb" : "wayland"; key = order[i] " " platform
                for (k = 1; k <= n[key]; k++) { a[k] = shown[key, k]; b[k] = done[key, k] }
                s[platform] = median(a, n[key]); d[platform] = median(b, n[key])
                ratio = platform == "wayland" ? sprintf("%.2f", d["wayland"] / d["xcb"]) : ""
                printf "| %s | %s | %.1f | %.1f | %s |\n", order[i], platform == "xcb" ? "X11" : "Wayland",
                    s[platform] / 1024, d[platform] / 1024, ratio
            }
        }
    }' "$work/results"
