#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every text of a test file as a screen reader gets it from the real program: the caption,
# the description, the question, the answers and the verdict as the file has them, with
# "&", "[*]", markup, "%1" and tabs; and no letter after an "&" is a shortcut to an answer.
# The title and the answers go on after a character that Qt's painting takes as its own:
# U+009C and U+FFFC are left out, the line and paragraph separators are spaces.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
cp "$E2E_DIR/../support/as-written.txt" "$TESTDIR/test.txt"
st=$'\u009c' ls=$'\u2028' ps=$'\u2029' obj=$'\ufffc'
sed -i -e "1s/\$/${st}конец/" -e "10s/\$/${st}хвост/" -e "12s/\$/${ls}хвост/" \
    -e "14s/\$/${ps}хвост/" -e "16s/\$/${obj}хвост/" "$TESTDIR/test.txt"
# Line $1 of the test file, as it is shown.
line() {
    local text
    text=$(sed -n "$1p" "$TESTDIR/test.txt")
    text=${text//$st/}
    text=${text//$obj/}
    text=${text//$ls/ }
    printf '%s' "${text//$ps/ }"
}

e2e_start
e2e_wait_window "$(line 1)"
e2e_wait_caption "$(line 1)"
e2e_wait_control label "$(line 2)"$'\r\n'"$(line 3)"$'\r\n' showing
e2e_click "${E2E_OK[@]}"
e2e_wait_title 'Вопрос  1'
e2e_wait_control label "$(line 8) " showing
for answer in 10 12 14 16; do
    e2e_wait_control 'radio button' "$(line "$answer") " showing '!checked'
done
# Alt+D for "R&D", Alt+Space for "А & Б"; then time for them to act, were they shortcuts.
e2e_keys alt+d alt+space
sleep 0.5
e2e_expect_no_control 'radio button' '*' checked
e2e_screenshot question
e2e_keys 1
e2e_wait_control 'radio button' "$(line 10) " checked
e2e_keys Return
e2e_wait_title 'Результат'
e2e_wait_control label $'Результаты тестирования:\r\nВсего баллов:  1\r\n'"$(line 5)" showing
e2e_click "${E2E_EXIT[@]}"
e2e_expect_exit 0

echo "e2e as-written: passed"
