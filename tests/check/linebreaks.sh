#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A line end in a folder's name: each line the checker writes, on stdout and on stderr,
# stays one line, the CR and the LF shown as ^M and ^J.
# Usage: linebreaks.sh MCTEST_CHECK
set -euo pipefail
checker=$1
source "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
work=$(realpath "$work")
folder=$work/$'тест\r\nдва'
shown="$work/тест^M^Jдва/test.txt"
mkdir "$folder"

printf 'Тест\r\n.\r\nВсе\r\n0\r\n.\r\nВопрос?\r\n.\r\nДа\r\n.1\r\n' >"$folder/test.txt"
"$checker" "$folder" >"$work/out" 2>"$work/err" || fail "status $?: $(cat "$work/err")"
[[ $(head -n1 "$work/out") == "Файл теста: $shown" ]] || fail "stdout: $(cat "$work/out")"

printf 'Тест\r\n.\r\n' >"$folder/test.txt"
status=0
"$checker" "$folder" >"$work/out" 2>"$work/err" || status=$?
((status == 1)) || fail "faulty: status $status"
expected="$shown:2: ошибка: файл кончился в таблице уровней: нет ни строки «.», которая её завершает, ни вопросов
$shown:2: примечание: в заголовке теста две строки «.»: одна завершает описание, другая — таблицу уровней, даже пустую"
[[ $(cat "$work/err") == "$expected" ]] || fail "stderr: $(cat "$work/err")"
echo "mctest-check line ends in names: ok"
