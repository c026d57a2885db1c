# SPDX-License-Identifier: GPL-3.0-or-later
# Shared helpers for the end-to-end tests, sourced by each test script. A test gets its own
# X server, session bus and temporary folder, starts the real program there and drives it
# as a student would, with the mouse and keyboard through X. What the window says is read
# from X (the title) and from the accessibility tree over AT-SPI (label and button texts,
# enabled and checked states). Every wait is bounded; everything started is ended on exit.
#
# Usage in a test: source lib.sh; e2e_begin "$1"   (the program's binary)

set -euo pipefail

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Seconds any one wait may take: generous, as CI machines can be loaded.
E2E_TIMEOUT=${E2E_TIMEOUT:-20}

e2e_pids=()
APP_PID=
WIN=

e2e_fail() {
    echo "FAIL: $*" >&2
    local log
    for log in stderr xvfb.log; do
        if [[ -n ${WORK:-} && -s $WORK/$log ]]; then
            echo "--- $log:" >&2
            cat "$WORK/$log" >&2
        fi
    done
    # The compositor's last words both ways, for a Wayland test.
    for log in weston.log kiosk.log; do
        if [[ -n ${WORK:-} && -s $WORK/$log ]]; then
            echo "--- $log, the end:" >&2
            tail -n 40 "$WORK/$log" >&2
        fi
    done
    if [[ -n ${E2E_XVFB:-} ]] && ! e2e_running "$E2E_XVFB"; then
        echo "--- Xvfb ($DISPLAY) has ended" >&2
    fi
    exit 1
}

# What a polled check returns to say that waiting is no use.
E2E_GIVE_UP=99

# Polls "$@" every 0.1 s until it succeeds; false after E2E_TIMEOUT seconds, or at once
# when "$@" returns E2E_GIVE_UP.
e2e_poll() {
    local tries=$((E2E_TIMEOUT * 10))
    while ((tries-- > 0)); do
        if "$@"; then
            return 0
        elif (($? == E2E_GIVE_UP)); then
            return 1
        fi
        sleep 0.1
    done
    return 1
}

# True while process $1 runs; an ended child that is not yet waited for (a zombie) does not.
e2e_running() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ ${stat%% *} != Z ]]
}

e2e_alive() { [[ -n $APP_PID ]] && e2e_running "$APP_PID"; }

# The processes started under pid $1, the deepest first. Read from /proc, as procps
# (pgrep, ps) is not on every machine.
e2e_descendants() {
    local stat fields child
    for stat in /proc/[0-9]*/stat; do
        stat=$(cat "$stat" 2>/dev/null) || continue
        read -r -a fields <<<"${stat##*) }"
        # After the name: state, then the parent's pid.
        [[ ${fields[1]:-} == "$1" ]] || continue
        child=${stat%% *}
        e2e_descendants "$child"
        echo "$child"
    done
}

# Ends process $1 and waits for it to go.
e2e_end() {
    kill "$1" 2>/dev/null || true
    for _ in {1..50}; do
        e2e_running "$1" || break
        sleep 0.1
    done
    if e2e_running "$1"; then kill -9 "$1" 2>/dev/null || true; fi
    # Reaps the test's own children; returns at once for the others, which their parent
    # reaps: that is waited for too, as a parent ended first would leave a zombie behind.
    wait "$1" 2>/dev/null || true
    for _ in {1..50}; do
        [[ -e /proc/$1 ]] || break
        sleep 0.1
    done
}

e2e_cleanup() {
    local status=$? pid child i
    [[ -n $APP_PID ]] && e2e_end "$APP_PID"
    # Last started first. The bus started the accessibility services: they go before it,
    # the deepest first, so that each is reaped by its still running parent.
    for ((i = ${#e2e_pids[@]} - 1; i >= 0; i--)); do
        pid=${e2e_pids[i]}
        for child in $(e2e_descendants "$pid"); do
            e2e_end "$child"
        done
        e2e_end "$pid"
    done
    # E2E_KEEP=1 keeps the folder, with the logs in it, for a look after a failure.
    [[ -n ${WORK:-} && -z ${E2E_KEEP:-} ]] && rm -rf "$WORK"
    exit "$status"
}

e2e_pick_python() {
    # The AT-SPI client needs the distribution's python3-dbus, which only the system's
    # python3 can import; a python3 earlier in PATH (pyenv, a venv) may not have it.
    local python
    for python in /usr/bin/python3 python3; do
        if "$python" -c 'import dbus' 2>/dev/null; then
            E2E_PYTHON=$python
            return
        fi
    done
    e2e_fail "no python3 with the dbus module (Debian package python3-dbus)"
}

e2e_start_x() {
    # A random display with a lock file, as other X servers on the machine expect; the
    # server writes its number to fd 3 once it accepts clients. A taken one is skipped.
    local display pid
    for _ in {1..20}; do
        display=$((100 + RANDOM % 900))
        [[ -e /tmp/.X$display-lock || -e /tmp/.X11-unix/X$display ]] && continue
        : >"$WORK/display"
        # -noreset: by default the server resets when its last client leaves, and a
        # program started in that moment cannot connect.
        Xvfb ":$display" -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 \
            3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
        pid=$!
        if e2e_poll e2e_x_ready "$pid"; then
            e2e_pids+=("$pid")
            E2E_XVFB=$pid
            export DISPLAY=":$display"
            return
        fi
        e2e_end "$pid"
    done
    e2e_fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
}
e2e_x_ready() {
    grep -q '^[0-9][0-9]*$' "$WORK/display" && return 0
    # A server that lost the race for the display has ended: no use waiting for it.
    e2e_running "$1" || return "$E2E_GIVE_UP"
    return 1
}

e2e_start_bus() {
    # Not forked, so that it stays this shell's child and is reaped when it ends.
    : >"$WORK/bus.address"
    dbus-daemon --session --nofork --print-address=3 3>"$WORK/bus.address" \
        >"$WORK/bus.log" 2>&1 &
    e2e_pids+=($!)
    e2e_poll grep -q . "$WORK/bus.address" ||
        e2e_fail "dbus-daemon did not start: $(cat "$WORK/bus.log")"
    export DBUS_SESSION_BUS_ADDRESS
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/bus.address")
}

# Sets up a test: MCTEST the binary, WORK a fresh folder, TESTDIR the folder the program
# runs in, and the private X server and bus.
e2e_begin() {
    [[ -x ${1:-} ]] || e2e_fail "usage: $0 PATH-TO-MCTEST"
    MCTEST=$(realpath "$1")
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/mctest-e2e.XXXXXX")
    trap e2e_cleanup EXIT
    trap 'exit 143' TERM INT
    TESTDIR=$WORK/test
    mkdir -p "$TESTDIR" "$WORK/home"
    mkdir -m 700 "$WORK/runtime"
    export HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/runtime XDG_CONFIG_HOME=$WORK/home/.config
    export LC_ALL=C.UTF-8 LANG=C.UTF-8
    export QT_QPA_PLATFORM=xcb
    # Qt's AT-SPI bridge otherwise waits for a screen reader to ask for it.
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI \
        QT_ACCESSIBILITY NO_AT_BRIDGE
    e2e_desktop "${E2E_DESKTOP:-none}"
    e2e_pick_python
    e2e_start_x
    e2e_start_bus
}

# The program as a desktop session starts it, by the variables Qt reads to choose its platform
# theme (and with it the keys a focused button takes): none, GNOME, XFCE, KDE, or gtk3 (Qt's
# GTK theme asked for by name, as users of other desktops set it).
e2e_desktop() {
    unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION \
        KDE_SESSION_VERSION GNOME_DESKTOP_SESSION_ID QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
    case $1 in
        none) ;;
        GNOME | XFCE | KDE) export XDG_CURRENT_DESKTOP=$1 ;;
        gtk3) export QT_QPA_PLATFORMTHEME=gtk3 ;;
        *) e2e_fail "unknown desktop '$1'" ;;
    esac
}

# Writes a test file from UTF-8 text on stdin, with CR LF line ends, in the encoding given
# (WINDOWS-1251 or UTF-8): e2e_write_test WINDOWS-1251 "$TESTDIR/test.txt" <<'EOF'
e2e_write_test() {
    sed 's/$/\r/' | iconv -f UTF-8 -t "$1" >"$2"
}

# The design layout, in client pixels: the text label's top, the height of one line of its
# font (measured), an answer's height, and the middles of Ok and "Выход".
E2E_LABEL_TOP=8
E2E_LINE_HEIGHT=21
E2E_ANSWER_HEIGHT=29
E2E_OK=(60 364)
E2E_EXIT=(276 364)

# The three-question test in geography.txt, in the encoding $1, and the picture of its
# second question, E2E_FLAG_HEIGHT pixels high.
E2E_FLAG_HEIGHT=40
e2e_geography_test() {
    e2e_write_test "$1" "$TESTDIR/test.txt" <"$E2E_DIR/geography.txt"
    convert -size 60x$E2E_FLAG_HEIGHT xc:red "$TESTDIR/flag.png"
}

# Starts the program in TESTDIR.
e2e_start() {
    (cd "$TESTDIR" && exec "$MCTEST") >"$WORK/stdout" 2>"$WORK/stderr" &
    APP_PID=$!
}

# Prints the id of the program's shown top-level window titled $1, if there is one.
e2e_find_window() {
    local id
    for id in $(timeout 10 xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
        if [[ $(timeout 10 xdotool getwindowname "$id" 2>/dev/null) == "$1" ]]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# Waits for the program's window titled $1 and sets WIN to it.
e2e_wait_window() {
    local title=$1
    e2e_poll e2e_window_found "$title" ||
        e2e_fail "no window titled '$title' appeared (program running: $(e2e_alive && echo yes || echo no))"
}
e2e_window_found() {
    e2e_alive || e2e_fail "the program ended while a window titled '$1' was awaited"
    WIN=$(e2e_find_window "$1") || return 1
}

e2e_title() { timeout 10 xdotool getwindowname "$WIN" 2>/dev/null || true; }
e2e_title_is() { [[ $(e2e_title) == "$1" ]]; }

# Waits until WIN's title is $1.
e2e_wait_title() {
    e2e_poll e2e_title_is "$1" || e2e_fail "title is '$(e2e_title)', expected '$1'"
}

# A left click at client-relative pixel x=$1, y=$2 of WIN; $3 clicks 120 ms apart (2: a
# double click).
e2e_click() {
    timeout 10 xdotool mousemove --window "$WIN" "$1" "$2" click --repeat "${3:-1}" --delay 120 1 ||
        e2e_fail "could not click at $1,$2"
}

e2e_focused() { [[ $(timeout 10 xdotool getwindowfocus 2>/dev/null) == "$WIN" ]]; }

# Gives WIN the keyboard focus, as there is no window manager to do it, and types the
# keys named (xdotool key names: Return, Tab, space, 1 ...).
e2e_keys() {
    e2e_focused || {
        timeout 10 xdotool windowfocus "$WIN" || true
        e2e_poll e2e_focused || e2e_fail "window $WIN did not take the keyboard focus"
    }
    local key
    for key in "$@"; do
        timeout 10 xdotool key "$key" || e2e_fail "could not press $key"
    done
}

# The window's accessibility tree: "role<TAB>states<TAB>name" lines, CR and LF in a name
# written \r and \n.
e2e_tree() { timeout 10 "$E2E_PYTHON" "$E2E_DIR/atspi.py" 2>>"$WORK/atspi.log"; }

# A name written as e2e_tree writes it.
e2e_escaped() {
    local text=${1//\\/\\\\}
    text=${text//$'\r'/\\r}
    text=${text//$'\n'/\\n}
    printf '%s' "${text//$'\t'/\\t}"
}

# Reads the tree into E2E_TREE; false while it cannot be read whole (the program is not
# registered yet, or a control came or went during the walk).
e2e_read_tree() { E2E_TREE=$(e2e_tree) || return 1; }

# True when E2E_TREE has a control of role $1 and name $2 (any name for "*") whose states
# include every state listed after them, and none of those listed with a leading "!".
e2e_tree_has() {
    local role=$1 name line states state ok
    name=$(e2e_escaped "$2")
    shift 2
    while IFS= read -r line; do
        [[ $line == "$role"$'\t'* ]] || continue
        states=${line#*$'\t'}
        [[ $name == '*' || ${states#*$'\t'} == "$name" ]] || continue
        states=",${states%%$'\t'*},"
        ok=1
        for state in "$@"; do
            if [[ $state == '!'* ]]; then
                [[ $states == *",${state#!},"* ]] && ok=0
            else
                [[ $states == *",$state,"* ]] || ok=0
            fi
        done
        ((ok)) && return 0
    done <<<"$E2E_TREE"
    return 1
}

e2e_show_tree() {
    echo "--- accessibility tree:" >&2
    printf '%s\n' "$E2E_TREE" >&2
}

# Waits until the window has the control that e2e_tree_has "$@" describes.
e2e_wait_control() {
    e2e_poll e2e_read_tree_has "$@" && return 0
    e2e_show_tree
    e2e_fail "no $1 '$(e2e_escaped "$2")' with states: ${*:3}"
}
e2e_read_tree_has() { e2e_read_tree && e2e_tree_has "$@"; }

# Checks that the window, as it is now, has no such control. Call it once the screen is
# known to be complete, after an e2e_wait_control or e2e_wait_title on it.
e2e_expect_no_control() {
    e2e_poll e2e_read_tree || e2e_fail "the accessibility tree cannot be read"
    if e2e_tree_has "$@"; then
        e2e_show_tree
        e2e_fail "unexpected $1 '$(e2e_escaped "$2")' with states: ${*:3}"
    fi
}

# Waits for the program to end and checks its exit status is $1.
e2e_expect_exit() {
    e2e_poll e2e_ended || e2e_fail "the program did not end (expected status $1)"
    local status=0
    wait "$APP_PID" || status=$?
    APP_PID=
    ((status == $1)) || e2e_fail "exit status $status, expected $1"
}
e2e_ended() { ! e2e_running "$APP_PID"; }

# Sends WIN the close request a window manager sends when its close box is clicked.
e2e_close_box() {
    timeout 10 "$E2E_PYTHON" "$E2E_DIR/closebox.py" "$WIN" || e2e_fail "close request failed"
}

# Wayland: a nested weston, with its X11 backend on the test's Xvfb and its socket in the
# test's own XDG_RUNTIME_DIR. X input to weston's window reaches the Wayland clients; the
# program is found on screen by its background colour, and read over AT-SPI as on X11.

# Starts weston and points the programs started after it at it. WESTON_WIN is weston's X
# window, in decimal as xdotool gives it, a little smaller than the screen. weston.log has the
# messages of every client and the compositor both ways.
e2e_start_weston() {
    # No panel, so that a stray click launches nothing.
    printf '[shell]\npanel-position=none\nlocking=false\n' >"$WORK/weston.ini"
    weston --backend=x11-backend.so --socket=mctest-wayland --width=1000 --height=740 \
        --use-pixman --idle-time=0 --config="$WORK/weston.ini" --log="$WORK/weston.log" \
        --logger-scopes=log,proto >"$WORK/weston.out" 2>&1 &
    E2E_WESTON=$!
    e2e_pids+=("$E2E_WESTON")
    e2e_poll e2e_weston_ready ||
        e2e_fail "weston did not start: $(cat "$WORK/weston.log" "$WORK/weston.out")"
    # weston follows the pointer from the moment it enters its window; one that was there
    # when the window appeared may never be seen to move.
    timeout 10 xdotool mousemove 1010 750 sleep 0.1 mousemove 500 370 ||
        e2e_fail "could not move the pointer"
    # The X focus goes to weston's window now, before any client: weston takes it away from
    # its focused client on the way and may give it back only after the next keys.
    timeout 10 xdotool windowfocus "$WESTON_WIN" || true
    WIN=$WESTON_WIN e2e_poll e2e_focused || e2e_fail "weston's window did not take the focus"
    export WAYLAND_DISPLAY=mctest-wayland QT_QPA_PLATFORM=wayland
}
e2e_weston_ready() {
    e2e_running "$E2E_WESTON" || return "$E2E_GIVE_UP"
    [[ -S $XDG_RUNTIME_DIR/mctest-wayland ]] || return 1
    WESTON_WIN=$(xwininfo -root -children 2>/dev/null |
        awk '$2 == "\"Weston" && $3 == "Compositor" {print $1; exit}')
    [[ -n $WESTON_WIN ]] && WESTON_WIN=$((WESTON_WIN))
}

# Takes a screenshot of the screen into $WORK/$1.png and sets E2E_CLIENT to the geometry of
# the program's client area there, WxH+X+Y: the bounds of the background colour.
e2e_screenshot() {
    import -window root "$WORK/$1.png" || e2e_fail "no screenshot"
    E2E_CLIENT=$(convert "$WORK/$1.png" -fill black +opaque 'rgb(128,255,128)' -format '%@' info: 2>/dev/null)
}
# Waits until the client area shows on screen whole, at its size, and sets E2E_X and E2E_Y to
# its top left corner.
e2e_wait_client() {
    e2e_poll e2e_client_shown ||
        e2e_fail "the window is not on screen at 422x395 (the background's bounds: $E2E_CLIENT)"
    E2E_X=${E2E_CLIENT#*+}
    E2E_Y=${E2E_X#*+}
    E2E_X=${E2E_X%+*}
}
e2e_client_shown() {
    e2e_alive || e2e_fail "the program ended while its window was awaited"
    e2e_screenshot screen
    [[ $E2E_CLIENT == 422x395+*+* ]]
}

# A left click at client-relative pixel x=$1, y=$2 of the window, found on screen first, as
# the compositor places it; $3 clicks (2: a double click).
e2e_screen_click() {
    e2e_wait_client
    # A pause between the move and the button, so that under load the compositor has sent the
    # client the pointer's arrival before the press.
    timeout 10 xdotool mousemove "$((E2E_X + $1))" "$((E2E_Y + $2))" sleep 0.2 \
        click --repeat "${3:-1}" --delay 80 1 || e2e_fail "could not click at $1,$2"
}

# The caption of the program's window, as the first line of its accessibility tree names it.
e2e_read_caption() {
    e2e_read_tree || return 1
    E2E_CAPTION=$(head -n 1 <<<"$E2E_TREE" | cut -f 3)
}
e2e_caption_is() { e2e_read_caption && [[ $E2E_CAPTION == "$1" ]]; }
e2e_wait_caption() {
    e2e_poll e2e_caption_is "$1" || e2e_fail "caption is '${E2E_CAPTION-}', expected '$1'"
}
