#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Each picture's own description, as assistive technology reads it from the real window: the
# picture named by it, or «Рисунок к вопросу» without one, and the focused question text
# carrying it in its name; for the table of pictures that tests/support/described-pictures.sh makes, a
# question a picture.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
bash "$E2E_DIR/../support/described-pictures.sh" "$TESTDIR" >"$WORK/fixtures.log" 2>&1 ||
    e2e_fail "the pictures were not made: $(cat "$WORK/fixtures.log")"

# The tree with each control's description after its name.
described_tree() {
    E2E_TREE=$(timeout 10 "$E2E_PYTHON" "$E2E_DIR/atspi.py" --descriptions 2>>"$WORK/atspi.log")
}
# True when the tree read last has the line $1 exactly.
tree_line() { grep -qxF -- "$1" <<<"$E2E_TREE"; }
# The question shows its picture named $1, and its text, focused, is named $2; neither has
# a description.
question_reads() {
    described_tree &&
        tree_line "graphic"$'\t'"enabled,showing"$'\t'"$(e2e_escaped "$1")"$'\t' &&
        tree_line "label"$'\t'"enabled,focused,showing"$'\t'"$(e2e_escaped "$2")"$'\t'
}

e2e_start
e2e_wait_window 'Описания рисунков'
e2e_keys Return
n=0
while IFS=$'\t' read -r file description; do
    n=$((n + 1))
    e2e_wait_title "Вопрос  $n"
    if [[ -n $description ]]; then
        e2e_poll question_reads "$description" "Вопрос $n "$'\n'"Рисунок: $description" ||
            { e2e_show_tree; e2e_fail "$file: not read as '$description'"; }
    else
        e2e_poll question_reads 'Рисунок к вопросу' "Вопрос $n " ||
            { e2e_show_tree; e2e_fail "$file: not read as having no description"; }
    fi
    e2e_keys 1 Return
done <"$TESTDIR/descriptions.tsv"
# The result's text is named by itself alone.
e2e_wait_title 'Результат'
e2e_wait_control label $'Результаты тестирования:\r\nВсего баллов:  '"$n"$'\r\nВсе' \
    focused showing
# Ok again only after the double-click interval, which takes a second press for a double one.
sleep 0.6
e2e_keys Return
e2e_expect_exit 0
echo "e2e descriptions: passed"
