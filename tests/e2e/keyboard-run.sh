#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The same test taken with the keyboard alone: Enter for Ok wherever the focus is, the
# digit keys for answers, and Tab, an arrow and Space as Qt moves between the answers.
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
e2e_keys 3
e2e_wait_control 'radio button' 'Лион ' checked
e2e_wait_control 'push button' Дальше enabled
e2e_keys Return

e2e_wait_title 'Вопрос  2'
e2e_wait_control 'radio button' 'Синий ' showing
e2e_keys Tab Down space
e2e_wait_control 'radio button' 'Синий ' checked focused
# The Enter of the numeric keypad.
e2e_keys KP_Enter

e2e_wait_title 'Вопрос  3'
e2e_wait_control 'radio button' 'Дон ' showing
e2e_keys 1
e2e_wait_control 'radio button' 'Волга ' checked
e2e_keys 4
e2e_wait_control 'radio button' 'Дон ' checked
e2e_keys Return

# 1 + 0 + 1 points: exactly the third level's minimum of 2.
e2e_wait_title 'Результат'
e2e_wait_control label $'Результаты тестирования:\r\nВсего баллов:  2\r\nУдовлетворительно' showing
sleep 0.5
e2e_alive || e2e_fail "the program ended on the result screen before Ok"
e2e_keys Return
e2e_expect_exit 0

echo "e2e keyboard-run: passed"
