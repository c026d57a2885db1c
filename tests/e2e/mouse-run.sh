#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A whole test taken with the mouse: every screen in turn, Ok held back until an answer is
# chosen, a changed mind, a picture, a double click at the last question, and the total and
# verdict of the answers clicked.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_geography_test WINDOWS-1251

# The middle of an answer's row: the first answer is 7 px under the question text or the
# picture, each next one 7 px under the one before.
answer_y() { # $1 the answer, $2 the first answer's top
    echo $(($2 + ($1 - 1) * (E2E_ANSWER_HEIGHT + 7) + 14))
}
under_text=$((E2E_LABEL_TOP + E2E_LINE_HEIGHT + 7))
under_picture=$((under_text + E2E_FLAG_HEIGHT + 7))

choose() { # $1 the answer, $2 the first answer's top, $3 its caption
    e2e_click 26 "$(answer_y "$1" "$2")"
    e2e_wait_control 'radio button' "$3" showing checked
}

# Ok is disabled: a click on it leaves the question on screen.
click_disabled_ok() {
    e2e_wait_control 'push button' Дальше showing '!enabled'
    local title
    title=$(e2e_title)
    e2e_click "${E2E_OK[@]}"
    sleep 0.5
    e2e_title_is "$title" || e2e_fail "a click on the disabled Ok went on to '$(e2e_title)'"
    e2e_expect_no_control 'radio button' '' checked
}

e2e_start
e2e_wait_window 'Тест по географии'
e2e_click "${E2E_OK[@]}"

e2e_wait_title 'Вопрос  1'
e2e_wait_control label 'Столица Франции? ' showing
e2e_wait_control 'radio button' 'Лион ' showing
e2e_expect_no_control graphic 'Рисунок к вопросу' showing
click_disabled_ok
choose 2 "$under_text" 'Париж '
e2e_wait_control 'push button' Дальше showing enabled
e2e_click "${E2E_OK[@]}"

e2e_wait_title 'Вопрос  2'
e2e_wait_control graphic 'Рисунок к вопросу' showing
e2e_wait_control 'radio button' 'Синий ' showing
click_disabled_ok
choose 1 "$under_picture" 'Красный '
e2e_click "${E2E_OK[@]}"

e2e_wait_title 'Вопрос  3'
e2e_wait_control 'radio button' 'Дон ' showing
e2e_expect_no_control graphic 'Рисунок к вопросу' showing
click_disabled_ok
# The last answer clicked is the one that counts.
choose 1 "$under_text" 'Волга '
choose 3 "$under_text" 'Нил '
e2e_expect_no_control 'radio button' 'Волга ' checked
# A double click on "Дальше": the result shows, and its own Ok is not pressed by the second
# click.
e2e_click "${E2E_OK[@]}" 2

# 3 + 2 + 4 points reach the first level's minimum of 9 exactly.
e2e_wait_title 'Результат'
e2e_wait_control label $'Результаты тестирования:\r\nВсего баллов:  9\r\nОтлично' showing
e2e_wait_control 'push button' Ok showing enabled
e2e_expect_no_control 'radio button' '*' showing
# The result stays until Ok.
sleep 0.5
e2e_alive || e2e_fail "the program ended on the result screen before Ok"
e2e_click "${E2E_OK[@]}"
e2e_expect_exit 0

echo "e2e mouse-run: passed"
