#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's command line: --version and --help answer with no display, anywhere among
# the arguments; any other argument is ignored and the test runs as ever.
# Without a display to show it on, the one line either program prints names what it found.
# Usage: command.sh MCTEST VERSION DEMO_FOLDER MCTEST-CHECK DOCDIR
set -euo pipefail
program=$1 version=$2 demo=$3 checker=$4 docdir=$5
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

# No display: the line says which variables are set, and that they lead nowhere; a display
# beyond the numbers the end-to-end tests take, and a Wayland socket that is not there.
nowhere=4242
while [[ -e /tmp/.X11-unix/X$nowhere ]]; do ((++nowhere)); done
mkdir -m 700 "$work/runtime"
no_display='нет экрана: окно показать негде (DISPLAY и WAYLAND_DISPLAY не заданы)'
unreachable='нет экрана: не удалось подключиться к нему'
declare -A binary=([mctest]=$program [mctest-check]=$checker)
while IFS='|' read -r name variables expected; do
    status=0
    # shellcheck disable=SC2086 # the variables are split on purpose
    (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
        XDG_RUNTIME_DIR="$work/runtime" ${variables//:N/:$nowhere} timeout 10 "${binary[$name]}" \
        >"$work/out" 2>"$work/err") || status=$?
    ((status == 1)) || fail "$name $variables: status $status"
    expected="$name: ${expected//:N/:$nowhere}"
    [[ $(cat "$work/err") == "$expected" ]] || fail "$name $variables: said: $(cat "$work/err")"
done <<EOF
mctest||$no_display
mctest|DISPLAY= WAYLAND_DISPLAY=|$no_display
mctest|QT_QPA_PLATFORM=xcb|$no_display
mctest|DISPLAY=:N|$unreachable (DISPLAY=:N)
mctest|WAYLAND_DISPLAY=mctest-nowhere|$unreachable (WAYLAND_DISPLAY=mctest-nowhere)
mctest|QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=mctest-nowhere|$unreachable (QT_QPA_PLATFORM=wayland, WAYLAND_DISPLAY=mctest-nowhere)
mctest|DISPLAY=:N WAYLAND_DISPLAY=mctest-nowhere|$unreachable (DISPLAY=:N, WAYLAND_DISPLAY=mctest-nowhere)
mctest-check|QT_QPA_PLATFORM=xcb|$no_display
mctest-check|QT_QPA_PLATFORM=xcb DISPLAY=:N|$unreachable (QT_QPA_PLATFORM=xcb, DISPLAY=:N)
EOF
echo "mctest command line: ok"
