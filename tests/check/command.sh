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
expected="$work/faulty/test.txt:2: ошибка: файл кончился в таблице уровней: нет ни строки «.», которая её завершает, ни вопросов
$work/faulty/test.txt:2: примечание: в заголовке теста две строки «.»: одна завершает описание, другая — таблицу уровней, даже пустую"
[[ $(cat "$work/err") == "$expected" ]] || fail "faulty: $(cat "$work/err")"

# The command line: the help as written, line by line; an unknown option named as one, with
# the synopsis and where the help is; a folder whose name begins with "-" after "--".
[[ $(run --help) == 0 && ! -s $work/err ]] || fail "--help: status or stderr: $(cat "$work/err")"
expected_help=$(cat <<'HELP'
Использование: mctest-check [ПАПКА]
       mctest-check --preview ФАЙЛ.pdf [ПАПКА]
       mctest-check --help | --version
Проверяет test.txt в ПАПКЕ (по умолчанию в текущей) так, как его прочтёт программа
тестирования. Если программа откажется открыть тест, печатает ошибку в виде
«ФАЙЛ:СТРОКА: ошибка: …» (и, где ясна причина, «ФАЙЛ:СТРОКА: примечание: …») и
завершается с кодом 1. Иначе печатает предупреждения о том, что программа пропустит
без ошибки, но учителю стоит знать, в виде «ФАЙЛ:СТРОКА: предупреждение: …», затем
сводку, и завершается с кодом 0.
  --preview ФАЙЛ.pdf  ещё и записать пробный лист: каждый экран теста таким, каким
                      его увидит ученик, с ключом ответов и таблицей уровней. Имя
                      должно кончаться на .pdf; заменяется только файл PDF, и в
                      папку теста ничего не пишется, если ФАЙЛ не назван в ней.
  -h, --help          эта справка
  --version           версия программы
Код 2 — ошибка в командной строке.
HELP
)
[[ $(cat "$work/out") == "$expected_help" ]] || fail "--help: $(cat -v "$work/out")"
[[ $(run --version) == 0 && $(cat "$work/out") == "mctest-check $version" ]] ||
    fail "--version: $(cat "$work/out")"
for args in "--foo" "-x $work/demo" "$work/demo --foo"; do
    # shellcheck disable=SC2086
    [[ $(run $args) == 2 && ! -s $work/out ]] || fail "$args: status or stdout"
    bad=${args##* }
    [[ $bad == "$work/demo" ]] && bad=${args%% *}
    expected="mctest-check: неизвестный параметр $bad
Использование: mctest-check [ПАПКА]
       mctest-check --preview ФАЙЛ.pdf [ПАПКА]
       mctest-check --help | --version
Подробнее: mctest-check --help"
    [[ $(cat "$work/err") == "$expected" ]] || fail "$args: $(cat "$work/err")"
done
cp -r "$work/demo" "$work/-demo"
[[ $(cd "$work" && run -- -demo) == 0 ]] || fail "-- -demo: $(cat "$work/err")"
[[ $(run "$work/nowhere") == 2 ]] || fail "no such folder: status"
[[ $(head -n1 "$work/err") == "mctest-check: нет такой папки: $work/nowhere" ]] ||
    fail "no such folder: $(cat "$work/err")"

# A folder without test.txt.
mkdir "$work/empty"
[[ $(run "$work/empty") == 1 ]] || fail "no test file: status"
[[ $(cat "$work/err") == "$work/empty/test.txt: ошибка: не найден файл теста" ]] ||
    fail "no test file: $(cat "$work/err")"

# Control characters of the test's own, in its title, a level text and a picture name, reach
# the terminal as visible signs, never as the bytes that would drive it; so does a faulty
# file's own line on stderr. In the proof sheet too.
mkdir "$work/controls"
printf 'Тест \033]0;чужой заголовок\a\r\nОписание\r\n.\r\nОтлично\033[31m\r\n0\r\n.\r\nВопрос?\r\n\\рис\302\233.png\r\nА\r\n.1\r\n' \
    >"$work/controls/test.txt"
[[ $(run "$work/controls") == 0 ]] || fail "controls: status: $(cat "$work/err")"
grep -qx 'Название: Тест ^\[\]0;чужой заголовок^G' "$work/out" || fail "controls: $(cat -v "$work/out")"
grep -q '^Уровень 1: «Отлично^\[\[31m» от 0$' "$work/out" || fail "controls: $(cat -v "$work/out")"
grep -q 'картинка «\\рис<U+009B>.png» не найдена' "$work/out" || fail "controls: $(cat -v "$work/out")"
! LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]\|\xc2[\x80-\x9f]' "$work/out" "$work/err" ||
    fail "controls: control bytes on the terminal: $(cat -v "$work/out")"
[[ $(run --preview "$work/controls.pdf" "$work/controls") == 0 ]] || fail "controls: preview"
pdftotext -enc UTF-8 "$work/controls.pdf" - | grep -q 'Отлично^\[\[31m' ||
    fail "controls: the sheet draws the level text otherwise"
printf 'Тест\r\n.\r\nОтлично\r\n5\033[2J\r\n.\r\n' >"$work/controls/test.txt"
[[ $(run "$work/controls") == 1 ]] || fail "controls, faulty: status"
grep -q '«5^\[\[2J»' "$work/err" || fail "controls, faulty: $(cat -v "$work/err")"

# A folder and a sheet named outside UTF-8 (an archive of another code page): the checker
# works in the folder by its own bytes, writes the sheet under exactly the bytes given, and
# shows those bytes by their value.
odd=$'\xf2\xe5\xf1\xf2'
cp -r "$work/demo" "$work/$odd"
[[ $(run "$work/$odd") == 0 ]] || fail "folder outside UTF-8: status: $(cat "$work/err")"
head -n1 "$work/out" | grep -qxF "Файл теста: $work/\xF2\xE5\xF1\xF2/test.txt" ||
    fail "folder outside UTF-8: $(head -n1 "$work/out")"
diff <(tail -n+2 "$work/demo.out") <(tail -n+2 "$work/out") >&2 || fail "folder outside UTF-8: another summary"
[[ $(cd "$work" && run --preview $'\xcb\xe8\xf1\xf2.pdf' "$odd") == 0 ]] ||
    fail "sheet outside UTF-8: status: $(cat "$work/err")"
grep -qxF "Пробный лист: $work/\xCB\xE8\xF1\xF2.pdf" "$work/out" || fail "sheet outside UTF-8: $(cat "$work/out")"
pdfinfo "$work/"$'\xcb\xe8\xf1\xf2.pdf' >/dev/null || fail "sheet outside UTF-8: not written as named"
[[ ! -e $work/$'\xef\xbf\xbd.pdf' && ! -e $work/$'\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.pdf' ]] ||
    fail "sheet outside UTF-8: written under U+FFFD"
# The command that recodes a test of another code page names the folder by its bytes too.
iconv -f WINDOWS-1251 -t KOI8-R//TRANSLIT "$work/demo/test.txt" >"$work/$odd/test.txt"
[[ $(run "$work/$odd") == 0 ]] || fail "KOI8-R outside UTF-8: status: $(cat "$work/err")"
command=$(grep -o 'Перекодируйте его в UTF-8: .*' "$work/out" | sed 's/^[^:]*: //')
[[ $command == "iconv -f KOI8-R -t UTF-8 -o '$work/'\$'\\xf2\\xe5\\xf1\\xf2''/test.utf8.txt' "* ]] ||
    fail "KOI8-R outside UTF-8: $command"
bash -c "$command" || fail "KOI8-R outside UTF-8: the command failed: $command"
[[ $(run "$work/$odd") == 0 ]] && ! grep -q 'в кодировке' "$work/out" ||
    fail "KOI8-R outside UTF-8: still read otherwise: $(cat "$work/out")"
rm -rf "${work:?}/$odd" "$work/"$'\xcb\xe8\xf1\xf2.pdf'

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
