#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A blind student takes the three-question test with the Orca screen reader and the
# keyboard alone. Orca runs on the test's own accessibility bus and speaks through a silent
# speech server that logs each utterance; the test checks what Orca says at each step.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_geography_test UTF-8
# The flag carries a description of its own, as a teacher's tools write it.
exiftool -q -q -overwrite_original -PNG:Description='Флаг, полотнище одного цвета' \
    "$TESTDIR/flag.png" || e2e_fail "exiftool could not describe the flag"

SPEECH_LOG=$WORK/speech.log
ORCA_PID=

# No settings daemon is started on the test's bus for what the desktop's programs read.
export GSETTINGS_BACKEND=memory
# The accessibility bus, as a desktop session starts it, before any program.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/a11y-bus.log" 2>&1 &
e2e_pids+=($!)
a11y_bus_ready() {
    "$E2E_PYTHON" - <<'EOF' 2>/dev/null
import dbus
address = dbus.SessionBus().get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(
    dbus_interface="org.a11y.Bus")
bus = dbus.bus.BusConnection(str(address))
bus.activate_name_owner("org.a11y.atspi.Registry")
EOF
}
e2e_poll a11y_bus_ready || e2e_fail "the accessibility bus did not start: $(cat "$WORK/a11y-bus.log")"

# The speech server, in the speech client's own place for it.
socket=$WORK/speechd.sock
: >"$SPEECH_LOG"
"$E2E_PYTHON" "$E2E_DIR/silentspeech.py" "$socket" "$SPEECH_LOG" >"$WORK/speech.err" 2>&1 &
e2e_pids+=($!)
e2e_poll test -S "$socket" || e2e_fail "the speech server did not start: $(cat "$WORK/speech.err")"
export SPEECHD_ADDRESS=unix_socket:$socket

# Orca refuses to start beside another Orca of the same user (and one started with
# --replace would end every Orca of the machine): with one running, this test cannot run.
other_orca() {
    local comm
    for comm in /proc/[0-9]*/comm; do
        [[ -O $comm && $(cat "$comm" 2>/dev/null) == orca ]] && return 0
    done
    return 1
}
if other_orca; then
    echo "e2e screen-reader: skipped, another Orca of this user is running"
    exit 77
fi
# Orca keeps its settings in a folder of the test's own.
mkdir -p "$WORK/orca"
XDG_DATA_HOME=$WORK/home/.local/share \
    orca --user-prefs "$WORK/orca" --debug-file "$WORK/orca-debug.log" >"$WORK/orca.log" 2>&1 &
ORCA_PID=$!
e2e_pids+=("$ORCA_PID")

# How many lines of the speech log are awaited and passed.
said=0

# Waits until Orca says, after what it said so far, an utterance that begins with $1, and
# passes it.
expect_said() {
    e2e_poll said_now "$1" && return 0
    echo "--- Orca said since the last step:" >&2
    tail -n +"$((said + 1))" "$SPEECH_LOG" >&2
    e2e_fail "Orca did not say: $1"
}
said_now() {
    local n=0 line
    while IFS= read -r line; do
        n=$((n + 1))
        ((n > said)) || continue
        if [[ $line == SPEAK$'\t'"$1"* ]]; then
            said=$n
            return 0
        fi
    done <"$SPEECH_LOG"
    e2e_running "$ORCA_PID" || orca_ended
    return 1
}
orca_ended() {
    if grep -q 'Another screen reader process is already running' "$WORK/orca.log"; then
        echo "e2e screen-reader: skipped, another Orca of this user has started"
        exit 77
    fi
    e2e_fail "Orca has ended: $(cat "$WORK/orca.log")"
}

expect_said 'Screen reader on'

e2e_start
e2e_wait_window 'Тест по географии'
# The window opens: its title, the focused Ok, and the description with it.
e2e_keys
expect_said 'Тест по географии frame'
expect_said 'Ok push button'
expect_said 'Три вопроса, по одному ответу на каждый.'

e2e_keys Return
e2e_wait_title 'Вопрос  1'
expect_said 'Столица Франции?'
# Orca's flat review: no picture on this question, the answers follow the text.
e2e_keys KP_Subtract
expect_said 'Entering flat review'
e2e_keys KP_Page_Up
expect_said 'not selected Лондон'
e2e_keys KP_Subtract
expect_said 'Leaving flat review'
e2e_keys 3
expect_said 'Лион'
expect_said 'selected radio button'
e2e_keys Return

e2e_wait_title 'Вопрос  2'
# The picture's description is said with the question.
expect_said 'Какого цвета этот флаг? Рисунок: Флаг, полотнище одного цвета'
# Here the picture is found by its description, on the line between the text and the
# answers.
e2e_keys KP_Subtract
expect_said 'Entering flat review'
e2e_keys KP_Page_Up
expect_said 'Флаг, полотнище одного цвета'
e2e_keys KP_Page_Up
expect_said 'not selected Красный'
e2e_keys KP_Subtract
expect_said 'Leaving flat review'
e2e_keys 2
expect_said 'Синий'
expect_said 'selected radio button'
# The keypad's Enter is Orca's "where am I": Orca answers, and the test does not move on.
e2e_keys KP_Enter
expect_said 'Синий radio button'
e2e_title_is 'Вопрос  2' || e2e_fail "the keypad's Enter went on to '$(e2e_title)'"
e2e_keys Return

e2e_wait_title 'Вопрос  3'
expect_said 'Самая длинная река?'
# Orca+4 goes to Orca's bookmark and chooses no answer; the Tab after it reaches the first
# answer, which is not chosen either.
e2e_keys Insert+4 Tab
expect_said 'Волга'
expect_said 'not selected radio button'
e2e_expect_no_control 'radio button' '*' checked
e2e_keys 4
expect_said 'Дон'
expect_said 'selected radio button'
# Orca reads the window's title.
e2e_keys Insert+KP_Enter
expect_said 'Вопрос 3'
e2e_keys Return

e2e_wait_title 'Результат'
expect_said 'Результаты тестирования: Всего баллов: 2 Удовлетворительно'
# A press right after the last one would be taken as its double.
sleep 0.6
# Enter ends the test. The key is let go only once the program has ended: Qt's bridge keeps
# a copy of each key until the screen reader has answered for it, and never frees one still
# waiting when the program ends, a leak inside Qt that the sanitizer run would report.
timeout 10 xdotool keydown Return || e2e_fail "could not press Return"
e2e_expect_exit 0
timeout 10 xdotool keyup Return || true
e2e_running "$ORCA_PID" || orca_ended

echo "e2e screen-reader: passed"
