#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the screenshots in docs/ of the demo test: the intro, the first question that has a
# picture, and the result. Runs the program under its own Xvfb on a copy of examples/demo,
# so nothing is written into the repository but the three pictures.
# Usage: tools/screenshots.sh [path/to/mctest]   (default build/mctest)
root=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$root/build/mctest}
source "$root/tests/e2e/lib.sh"
e2e_begin "$binary"

cp -R "$root/examples/demo/." "$TESTDIR/"
mkdir -p "$root/docs"

# Saves the window as docs/screenshot-$1.png once it has had time to paint.
shot() {
    sleep 0.5
    timeout 30 import -window "$WIN" "$root/docs/screenshot-$1.png" ||
        e2e_fail "import could not save the $1 screen"
    echo "screenshots: docs/screenshot-$1.png ($(e2e_title))"
}

question_no() { # the number in the title, or nothing on another screen
    local title
    title=$(e2e_title)
    [[ $title == 'Вопрос '* ]] && echo "${title##* }"
}

# Answers the question on screen with its first answer and waits for the next screen.
next_screen() {
    local before
    before=$(e2e_title)
    e2e_keys 1
    e2e_wait_control 'push button' Дальше enabled
    e2e_keys Return
    e2e_poll e2e_title_changed "$before" || e2e_fail "no screen came after '$before'"
}
e2e_title_changed() { [[ $(e2e_title) != "$1" ]]; }

e2e_start
e2e_wait_window "$(iconv -f WINDOWS-1251 -t UTF-8 "$TESTDIR/test.txt" | head -n 1 | tr -d '\r')"
e2e_wait_control 'push button' Ok showing enabled
shot intro

e2e_keys Return
e2e_wait_title 'Вопрос  1'
pictured=
while [[ -n $(question_no) ]]; do
    e2e_wait_control 'push button' Дальше showing
    e2e_poll e2e_read_tree || e2e_fail "the accessibility tree cannot be read"
    if [[ -z $pictured ]] && e2e_tree_has graphic '*' showing; then
        shot question
        pictured=1
    fi
    next_screen
done
[[ -n $pictured ]] || e2e_fail "no question of the demo showed a picture"

e2e_wait_title 'Результат'
e2e_wait_control 'push button' Ok showing enabled
shot result
e2e_keys Return
e2e_expect_exit 0
