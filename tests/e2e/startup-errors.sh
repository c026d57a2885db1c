#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A test that cannot be taken is refused at start-up: the error box, the same report on
# stderr, and status 1 once the box is closed; the test window never shows.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"

# $1: what the report's first line must say besides the path, $2 its second line, the note
# on where to look ("" for none); the test folder is prepared before.
expect_refusal() {
    local path=$TESTDIR/test.txt report lines=1
    [[ -n $2 ]] && lines=2
    e2e_start
    e2e_wait_window 'Программа тестирования'
    e2e_poll grep -q . "$WORK/stderr" || e2e_fail "nothing reported on stderr"
    report=$(head -n "$lines" "$WORK/stderr")
    [[ $(head -n 1 <<<"$report") == *"$path"* ]] || e2e_fail "the report does not name $path: $report"
    [[ $(head -n 1 <<<"$report") == *"$1"* ]] || e2e_fail "the report does not say '$1': $report"
    [[ -z $2 || $(sed -n 2p <<<"$report") == "$2" ]] || e2e_fail "the note is not '$2': $report"
    # The box tells the student the same.
    e2e_wait_control label "$report" showing
    local shown
    shown=$(timeout 10 xdotool search --onlyvisible --pid "$APP_PID" | wc -l)
    ((shown == 1)) || e2e_fail "$shown windows shown beside the error box"
    # The program waits for the student to read the box.
    sleep 0.5
    e2e_alive || e2e_fail "the program ended before its error box was closed"
    e2e_keys Return
    e2e_expect_exit 1
}

# No test.txt at all.
expect_refusal 'не найден файл теста' \
    'Программа ищет test.txt в той папке, в которой её запустили: запустите её в папке теста.'

# A fault in the last question, which a student would reach only at the end.
e2e_write_test WINDOWS-1251 "$TESTDIR/test.txt" <<'EOF'
Тест
Описание.
.
Верно
1
.
Первый вопрос?
.
Да
.1
Второй вопрос?
.
Да
.x
EOF
expect_refusal 'строка 14: в строке баллов «.x» после «.» нет цифры от 0 до 9' ''

# The box shows its text as written, though a folder's name and a quoted line look like HTML.
TESTDIR="$WORK/<b>тесты & %1 [*]"
mkdir "$TESTDIR"
e2e_write_test WINDOWS-1251 "$TESTDIR/test.txt" <<'EOF'
Тест
.
.
Вопрос?
.
Да
.<b>x</b> & [*] %1
EOF
expect_refusal 'в строке баллов «.<b>x</b> & [*] %1» после «.» нет цифры от 0 до 9' ''

echo "e2e startup-errors: passed"
