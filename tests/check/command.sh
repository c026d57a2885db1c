#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# mctest-check as a teacher runs it, with no display: on a folder or the working directory,
# its exit status, and which text goes to which stream.
# Usage: command.sh MCTEST_CHECK DEMO_FOLDER VERSION
set -euo pipefail
checker=$1 demo=$2 version=$3
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
source "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
work=$(realpath "$work")
cp -r "$demo" "$work/demo"

# status FOLDER...: runs the checker, its output in $work/out and $work/err, its status echoed.
run() {
    local status=0
    "$checker" "$@" >"$work/out" 2>"$work/err" || status=$?
    echo "$status"
}

[[ $(run "$work/demo") == 0 ]] || fail "demo: status $(run "$work/demo"): $(cat "$work/err")"
[[ ! -s $work/err ]] || fail "demo: something on stderr: $(cat "$work/err")"
head -n1 "$work/out" | grep -qx "Файл теста: $work/demo/test.txt" || fail "demo: $(cat "$work/out")"
grep -qx 'Вопросов: 6' "$work/out" || fail "demo: no question count"
grep -qx 'Наибольшая сумма: 30' "$work/out" || fail "demo: no highest total"
grep -Eqx 'Предупреждени(й нет|й: [0-9]+)' <(tail -n1 "$work/out") || fail "demo: no last line"
cp "$work/out" "$work/demo.out"

# No folder given: the working directory.
[[ $(cd "$work/demo" && run) == 0 ]] || fail "working directory: status"
diff "$work/demo.out" "$work/out" >&2 || fail "working directory: another summary"

# A faulty file: the program's report on stderr, nothing on stdout, status 1.
mkdir "$work/faulty"
printf 'Тест\r\n.\r\n' >"$work/faulty/test.txt"
[[ $(run "$work/faulty") == 1 ]] || fail "faulty: status"
[[ ! -s $work/out ]] || fail "faulty: a summary too: $(cat "$work/out")"
expected="$work/faulty/test.txt:3: ошибка: файл кончился, а ожидалось: текст уровня или строка «.», которая завершает таблицу уровней"
[[ $(cat "$work/err") == "$expected" ]] || fail "faulty: $(cat "$work/err")"

# A folder without test.txt.
mkdir "$work/empty"
[[ $(run "$work/empty") == 1 ]] || fail "no test file: status"
[[ $(cat "$work/err") == "$work/empty/test.txt: ошибка: не найден файл теста" ]] ||
    fail "no test file: $(cat "$work/err")"

# A wrong command line: status 2 and the usage.
[[ $(run "$work/nothing-here") == 2 ]] || fail "missing folder: status"
grep -q 'нет такой папки' "$work/err" || fail "missing folder: $(cat "$work/err")"
[[ $(run "$work/demo" "$work/demo") == 2 ]] || fail "two folders: status"
grep -q '^Использование: mctest-check \[ПАПКА\]' "$work/err" || fail "two folders: no usage"
[[ $(run --help) == 0 ]] || fail "--help: status"
grep -q '^Использование' "$work/out" || fail "--help: no usage"
[[ $(run --version) == 0 ]] || fail "--version: status"
[[ $(cat "$work/out") == "mctest-check $version" ]] || fail "--version: $(cat "$work/out")"
echo "mctest-check command line: ok"
