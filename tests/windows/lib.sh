# SPDX-License-Identifier: GPL-3.0-or-later
# Shared helpers of the Windows end-to-end tests, sourced by each: the Windows program under
# Wine on an Xvfb of the test's own, in the tests' Wine prefix, driven by xdotool, its window
# read from X (Wine gives it its title and its Motif hints from the window's styles).
# Usage: source lib.sh; win_begin PREFIX   (then $WORK is the test's folder)
set -euo pipefail

WIN_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WIN_TIMEOUT=${WIN_TIMEOUT:-40}
win_pids=()
APP_PID=
WIN=

win_fail() {
    echo "FAIL: $*" >&2
    [[ -s ${WORK:-/nonexistent}/stderr ]] && { echo "--- stderr:" >&2; cat "$WORK/stderr" >&2; }
    exit 1
}

win_poll() { # polls "$@" every 0.2 s, for WIN_TIMEOUT seconds
    local tries=$((WIN_TIMEOUT * 5))
    while ((tries-- > 0)); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

win_end() {
    local status=$?
    # Wine's own processes in this prefix end with its server; ours by process id.
    [[ -n ${WINEPREFIX:-} ]] && wineserver -k 2>/dev/null || true
    local pid
    for pid in "${win_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${win_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    [[ -n ${WORK:-} && -z ${WIN_KEEP:-} ]] && rm -rf "$WORK"
    exit "$status"
}

win_begin() { # the tests' Wine prefix
    export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
    WORK=$(mktemp -d)
    trap win_end EXIT
    # The prefix is made once, by the first program run through wine.sh.
    bash "$WIN_DIR/wine.sh" "$WINEPREFIX" cmd /c exit 0 >/dev/null 2>&1
    wineserver -k 2>/dev/null || true
    local display
    for display in $(seq 140 240); do
        [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] && continue
        Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
        win_pids+=($!)
        export DISPLAY=:$display
        win_poll xdpyinfo >/dev/null 2>&1 && return 0
        win_fail "Xvfb :$display did not start"
    done
    win_fail "no free display"
}

win_start() { # program.exe [arguments]: started in the working folder, as a double click would
    # set -e would end the subshell at a failing status before it is written.
    (
        status=0
        wine "$@" >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
        echo "$status" >"$WORK/status"
    ) &
    APP_PID=$!
    win_pids+=("$APP_PID")
}

win_find() { # title: the window with that title, in WIN
    WIN=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [[ -n $WIN ]]
}

win_wait_window() {
    win_poll win_find "$1" || win_fail "no window titled '$1'"
    win_wait_painted
}

win_title() { xdotool getwindowname "$WIN" 2>/dev/null; }

win_title_is() { [[ $(win_title) == "$1" ]]; }

win_wait_title() { win_poll win_title_is "$1" || win_fail "title '$(win_title)', not '$1'"; }

win_key() { xdotool key --clearmodifiers "$@"; sleep 0.3; }

win_click() { # x y within the window's client area
    xdotool mousemove --window "$WIN" "$1" "$2" click 1
    sleep 0.3
}

win_exited() { [[ -s $WORK/status ]]; }

win_wait_exit() { # the exit status expected
    win_poll win_exited || win_fail "the program did not end"
    local status
    status=$(cat "$WORK/status")
    [[ $status == "$1" ]] || win_fail "exit status $status, not $1"
}

win_painted() {
    import -window "$WIN" "$WORK/painted.png" 2>/dev/null &&
        [[ $(win_pixel "$WORK/painted.png" 5 5) != 000000 ]]
}

# Until the window has drawn itself: Xvfb shows an unpainted window black.
win_wait_painted() { win_poll win_painted || win_fail "the window '$(win_title)' stays black"; }

win_shot() { # file: the window's client area
    import -window "$WIN" "$1"
}

# Colour of a pixel of a picture, as #RRGGBB.
win_pixel() { # file x y
    convert "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6
}
