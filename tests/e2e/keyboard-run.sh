#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The same test taken with the keyboard: Enter for Ok wherever the focus is (on an answer, on
# "Выход"), the digit keys for answers, Tab, an arrow and Space as Qt moves between the
# answers, an answer clicked and Enter after it, and Enter twice as fast at the last question.
# CTest runs it as each desktop starts the program (E2E_DESKTOP).
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
# The UTF-8 edition of the file, as newer editors save it.
e2e_geography_test UTF-8

e2e_start
e2e_wait_window 'Тест по географии'
e2e_keys Return

e2e_wait_title 'Вопрос  1'
e2e_wait_control 'radio button' 'Лион ' showing
# Three answers: key 4 has nothing to choose, so Ok stays disabled and Enter does nothing.
e2e_keys 4
sleep 0.3
e2e_keys Return
sleep 0.5
e2e_title_is 'Вопрос  1' || e2e_fail "Enter went on to '$(e2e_title)' with no answer chosen"
e2e_expect_no_control 'radio button' '*' checked
e2e_expect_no_control 'push button' Дальше enabled
# The key chooses the answer and gives it the focus; Enter there is Ok's.
e2e_keys 3
e2e_wait_control 'radio button' 'Лион ' checked focused
e2e_wait_control 'push button' Дальше enabled
e2e_keys Return

e2e_wait_title 'Вопрос  2'
e2e_wait_control 'radio button' 'Синий ' showing
e2e_keys Tab Down space
e2e_wait_control 'radio button' 'Синий ' checked focused
# On to "Выход" by Tab, past Ok: Enter there still presses Ok, and never ends the test.
e2e_keys Tab Tab
e2e_wait_control 'push button' Выход focused
# The Enter of the numeric keypad.
e2e_keys KP_Enter

e2e_wait_title 'Вопрос  3'
e2e_wait_control 'radio button' 'Дон ' showing
e2e_keys 1
e2e_wait_control 'radio button' 'Волга ' checked
# Chosen with the mouse, then Enter.
e2e_click 26 $((E2E_LABEL_TOP + E2E_LINE_HEIGHT + 7 + 3 * (E2E_ANSWER_HEIGHT + 7) + 14))
e2e_wait_control 'radio button' 'Дон ' checked
# Return twice, 40 ms apart: the result shows and stays.
timeout 10 xdotool key --delay 40 Return Return || e2e_fail "could not press Return"

# 1 + 0 + 1 points: exactly the third level's minimum of 2.
e2e_wait_title 'Результат'
e2e_wait_control label $'Результаты тестирования:\r\nВсего баллов:  2\r\nУдовлетворительно' showing
sleep 0.5
e2e_alive || e2e_fail "the program ended on the result screen before Ok"
e2e_keys Return
e2e_expect_exit 0

echo "e2e keyboard-run (${E2E_DESKTOP:-none}): passed"
