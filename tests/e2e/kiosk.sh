#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program in a kiosk: cage, nested on the test's Xvfb, maximizes every window to its
# whole output. The program makes one window for it, takes the output's size exactly, shows
# the form at its size in the middle, and a two-question test taken with the keyboard ends
# with status 0. cage refuses to run as root, so under root it and everything that talks to
# the program (its session bus, the AT-SPI reader) run as an unprivileged user.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"

KIOSK_USER=nobody
as_user=()
if ((EUID == 0)); then
    as_user=(setpriv --reuid="$KIOSK_USER" --regid="$(id -g "$KIOSK_USER")" --clear-groups)
fi
# The user's own folders, and the test, which it only reads.
chmod 755 "$WORK"
"${as_user[@]}" test -x "$MCTEST" -a -r "$TESTDIR" ||
    e2e_fail "$KIOSK_USER cannot run $MCTEST (a folder above it is closed to others)"
mkdir -m 700 "$WORK/kiosk-runtime"
mkdir "$WORK/kiosk"
((EUID != 0)) || chown "$KIOSK_USER:" "$WORK/kiosk-runtime" "$WORK/kiosk"
export XDG_RUNTIME_DIR=$WORK/kiosk-runtime HOME=$WORK/kiosk XDG_CONFIG_HOME=$WORK/kiosk/.config

# A session bus of the user's, which starts its accessibility bus; the tree is read as it.
: >"$WORK/kiosk-bus.address"
"${as_user[@]}" dbus-daemon --session --nofork --print-address=3 3>"$WORK/kiosk-bus.address" \
    >"$WORK/kiosk-bus.log" 2>&1 &
e2e_pids+=($!)
e2e_poll grep -q . "$WORK/kiosk-bus.address" ||
    e2e_fail "the user's dbus-daemon did not start: $(cat "$WORK/kiosk-bus.log")"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/kiosk-bus.address")
e2e_tree() { timeout 10 "${as_user[@]}" "$E2E_PYTHON" "$E2E_DIR/atspi.py" 2>>"$WORK/atspi.log"; }

e2e_write_test UTF-8 "$TESTDIR/test.txt" <<'EOF'
Киоск
Два вопроса.
.
Все верно
2
Нет
0
.
Два плюс два?
.
Три
,0
Четыре
.1
Столица Италии?
.
Рим
,1
Милан
.0
EOF

# cage's X11 output fills the 1024x768 screen; the renderer is pixman, as Xvfb has no GPU. The
# program's own messages and its side of the protocol (WAYLAND_DEBUG) go to kiosk.log; cage
# ends with status 0 whatever its program's, so the program's is written to a file.
kiosk_start() {
    WLR_BACKENDS=x11 WLR_RENDERER=pixman WLR_X11_OUTPUTS=1 \
        "${as_user[@]}" cage -- sh -c 'cd "$1" && WAYLAND_DEBUG=1 QT_QPA_PLATFORM=wayland "$2"
            echo $? >"$3"' sh "$TESTDIR" "$MCTEST" "$WORK/kiosk/status" \
        >"$WORK/kiosk.log" 2>&1 &
    APP_PID=$!
}
kiosk_window() {
    e2e_alive || e2e_fail "cage ended: $(tail -n 20 "$WORK/kiosk.log")"
    # The screen's one window, which has no name.
    WIN=$(xwininfo -root -children 2>/dev/null | awk '/ 1024x768\+0\+0 / {print $1; exit}')
    [[ -n $WIN ]] && WIN=$((WIN))
}

kiosk_start
e2e_poll kiosk_window || e2e_fail "cage's window did not appear"
e2e_wait_caption 'Киоск'
# The form at its size, in the middle of the output: (1024 - 422) / 2, (768 - 395) / 2.
e2e_wait_client
[[ $E2E_CLIENT == 422x395+301+186 ]] || e2e_fail "the form is at $E2E_CLIENT, not centred"
e2e_keys Return
e2e_wait_caption 'Вопрос  1'
e2e_wait_control 'radio button' 'Четыре ' showing
e2e_keys 2
e2e_wait_control 'radio button' 'Четыре ' checked
e2e_keys Return
e2e_wait_caption 'Вопрос  2'
e2e_wait_control 'radio button' 'Рим ' showing
e2e_keys 1
e2e_wait_control 'radio button' 'Рим ' checked
e2e_keys Return
e2e_wait_caption 'Результат'
e2e_wait_control label $'Результаты тестирования:\r\nВсего баллов:  2\r\nВсе верно' showing
# A press right after the last one would be taken as its double.
sleep 0.6
e2e_screenshot result
e2e_keys Return
e2e_poll e2e_ended || e2e_fail "cage did not end with the program"
APP_PID=
[[ $(cat "$WORK/kiosk/status" 2>/dev/null) == 0 ]] ||
    e2e_fail "exit status '$(cat "$WORK/kiosk/status" 2>/dev/null)', expected 0"

# One window for the whole run, and cage's maximized size taken as it was configured.
toplevels=$(grep -c -- '-> xdg_surface@[0-9]*\.get_toplevel(' "$WORK/kiosk.log" || true)
((toplevels == 1)) || e2e_fail "$toplevels toplevels were made, expected 1"
grep -q 'xdg_toplevel@[0-9]*\.configure(1024, 768, ' "$WORK/kiosk.log" ||
    e2e_fail "cage did not maximize the window to 1024x768"
grep -q -- '-> xdg_surface@[0-9]*\.set_window_geometry(0, 0, 1024, 768)' "$WORK/kiosk.log" ||
    e2e_fail "the window did not take cage's size: $(grep set_window_geometry "$WORK/kiosk.log" | sort | uniq -c)"

echo "e2e kiosk: passed"
