#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A whole run of the demo test, pictures and all, leaves the test's folder exactly as it
# was: no file created, changed or removed, and no file's contents or times touched.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
cp -r "$E2E_DIR/../../examples/demo/." "$TESTDIR/"
# The teacher's folder is the student's to read, not to write: its modes and times are
# part of what must stay as it was.
find "$TESTDIR" -exec touch -d '2024-09-01 08:00:00' {} +

snapshot() {
    (cd "$TESTDIR" && find . -printf '%p %y %m %s %T@ %C@\n' | sort &&
        find . -type f -exec sha256sum {} + | sort)
}
snapshot >"$WORK/before"

e2e_start
e2e_wait_window 'Солнечная система'
e2e_keys Return
for question in 1 2 3 4 5 6; do
    e2e_wait_title "Вопрос  $question"
    e2e_wait_control 'push button' Дальше showing
    e2e_keys 2
    e2e_wait_control 'push button' Дальше enabled
    e2e_keys Return
done
e2e_wait_title 'Результат'
# A press right after the last one would be taken as its double.
sleep 0.6
e2e_keys Return
e2e_expect_exit 0

snapshot >"$WORK/after"
diff -u "$WORK/before" "$WORK/after" >&2 || e2e_fail "the run changed the test's folder"
echo "e2e nothing-written: passed"
