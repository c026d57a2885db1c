#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The intro screen of a Windows-1251 test, and the ways out of the program that are not
# the end of the test: "Выход" and the close box, on the intro and during a question.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"

# "[*]" is Qt's placeholder for a "modified" mark; the title shows it as written.
title='Проверка знаний: «Физика» [*]'
e2e_write_test WINDOWS-1251 "$TESTDIR/test.txt" <<EOF
$title
Ответьте на два вопроса.
Ёлки — не в счёт.
.
Хорошо
2
Плохо
0
.
Что тяжелее: килограмм ваты или килограмм железа?
.
Вата
,0
Одинаково
.2
Сколько ног у паука?
.
Шесть
,0
Восемь
.1
EOF

check_intro() {
    e2e_wait_window "$title"
    local geometry
    geometry=$(xwininfo -id "$WIN" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
    [[ $geometry == 422x395 ]] || e2e_fail "window is $geometry, expected 422x395"
    # Fixed: the smallest and the largest size it asks a window manager for are the same.
    local hints
    hints=$(xprop -id "$WIN" WM_NORMAL_HINTS)
    [[ $hints == *"minimum size: 422 by 395"* && $hints == *"maximum size: 422 by 395"* ]] ||
        e2e_fail "the window can be resized: $hints"
    e2e_wait_control label $'Ответьте на два вопроса.\r\nЁлки — не в счёт.\r\n' showing
    e2e_wait_control 'push button' Ok showing enabled
    e2e_wait_control 'push button' Выход showing enabled
    # The answers are the next screen's.
    e2e_expect_no_control 'radio button' '*' showing
}

# "Выход" on the intro.
e2e_start
check_intro
e2e_click "${E2E_EXIT[@]}"
e2e_expect_exit 0

# The close box on the intro.
e2e_start
check_intro
e2e_close_box
e2e_expect_exit 0

# The close box in the middle of the test ends it as well, with no result shown.
e2e_start
check_intro
e2e_click "${E2E_OK[@]}"
e2e_wait_title 'Вопрос  1'
e2e_wait_control 'radio button' 'Вата ' showing
e2e_close_box
e2e_expect_exit 0

echo "e2e intro: passed"
