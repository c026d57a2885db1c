#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The question step's screen while a picture is read, as the X server has it: the widget
# test that looks at the window then, run on a real display instead of offscreen.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"

"$MCTEST" --gtest_filter='QuestionStep.WhileThePictureIsReadTheWindowShowsTheNewQuestion' \
    --gtest_brief=1 >"$WORK/stdout" 2>"$WORK/stderr" ||
    e2e_fail "the screen while the picture is read: $(cat "$WORK/stdout")"
grep -q 'PASSED.*1 test' "$WORK/stdout" || e2e_fail "the test did not run: $(cat "$WORK/stdout")"

echo "e2e stale-screen: passed"
