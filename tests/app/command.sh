#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's command line: --version and --help answer with no display, anywhere among
# the arguments; any other argument is ignored and the test runs as ever.
# Usage: command.sh MCTEST VERSION DEMO_FOLDER DOCDIR
set -euo pipefail
program=$1 version=$2 demo=$3 docdir=$4
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
source "$(dirname "$0")/../check/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run ARGUMENT...: status echoed, output in $work/out and $work/err.
run() {
    local status=0
    timeout 10 "$program" "$@" >"$work/out" 2>"$work/err" || status=$?
    echo "$status"
}

for arguments in --version 'extra --version'; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    [[ $(run $arguments) == 0 ]] || fail "$arguments: status, stderr: $(cat "$work/err")"
    [[ $(cat "$work/out") == "mctest $version" ]] || fail "$arguments: $(cat "$work/out")"
    [[ ! -s $work/err ]] || fail "$arguments: $(cat "$work/err")"
done
# The help as written, with where the guide is installed.
expected_help="Использование: mctest
Проводит тест из файла test.txt в текущей папке: запустите программу в папке теста.
Других параметров нет; программа ничего не записывает.
  -h, --help  эта справка
  --version   версия программы
Как написать тест: man mctest и руководство для учителей,
  $docdir/test-format.md (в пакете Debian — .md.gz).
Проверить тест до урока: mctest-check ПАПКА."
for arguments in --help -h; do
    [[ $(run "$arguments") == 0 ]] || fail "$arguments: status, stderr: $(cat "$work/err")"
    [[ $(cat "$work/out") == "$expected_help" ]] || fail "$arguments: $(cat "$work/out")"
done

# Another argument is no error: the program starts on the demo and is still running when
# it is stopped.
cp -r "$demo" "$work/demo"
status=0
(cd "$work/demo" && QT_QPA_PLATFORM=offscreen timeout 3 "$program" --frobnicate \
    >"$work/out" 2>"$work/err") || status=$?
((status == 124)) || fail "--frobnicate: the program ended with status $status: $(cat "$work/err")"

# Started in a folder whose name is not UTF-8, the program finds its test there and runs.
odd=$'\xf2\xe5\xf1\xf2'
mv "$work/demo" "$work/$odd"
status=0
(cd "$work/$odd" && QT_QPA_PLATFORM=offscreen timeout 3 "$program" >"$work/out" 2>"$work/err") ||
    status=$?
((status == 124)) || fail "folder outside UTF-8: the program ended with status $status: $(cat "$work/err")"
echo "mctest command line: ok"
