#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# mctest-check.exe under Wine against the Linux checker on the same folders: the same lines,
# with the paths written the Windows way, the same status, and proof sheets of the same text.
# Usage: checker.sh PREFIX MCTEST-CHECK.EXE LINUX-MCTEST-CHECK
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1 exe=$2 linux=$3
[[ -x $linux ]] || { echo "FAIL: the Linux build's mctest-check is needed: $linux" >&2; exit 1; }
work=$(mktemp -d)
trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Each folder a teacher may hand the checker: sound, with warnings, refused.
mkdir -p "$work/sound" "$work/warnings/рисунки" "$work/refused" "$work/cut"
cp -r "$here/../../examples/demo/." "$work/sound/"
printf '%s\r\n' 'Дроби' 'Сложение дробей.' '.' 'Хорошо' '1' '.' 'Сколько будет 1/2 + 1/2?' \
    '\рисунки\Круг.png' '1' ',1' '2' '.0' | iconv -f UTF-8 -t WINDOWS-1251 >"$work/warnings/test.txt"
printf '%s\r\n' 'Тест' 'Описание' '.' 'Хорошо' 'много' '.' >"$work/refused/test.txt"
printf '%s\r\n' 'Тест' 'Описание' '.' '.' 'Вопрос?' '.' 'Ответ' >"$work/cut/test.txt"

# The Windows checker's lines with Wine's Z:\… paths read back as the Unix paths they name.
unix_paths() { perl -CSD -pe 's/\r$//; s{Z:(\\[^\s»)\x27]*)}{(my $p = $1) =~ tr|\\|/|; $p}ge'; }

for folder in sound warnings refused cut; do
    set +e
    "$linux" "$work/$folder" >"$work/$folder.linux.out" 2>"$work/$folder.linux.err"
    linux_status=$?
    bash "$here/wine.sh" "$prefix" "$exe" "Z:$work/$folder" >"$work/$folder.win.out" \
        2>"$work/$folder.win.err"
    win_status=$?
    set -e
    ((linux_status == win_status)) ||
        fail "$folder: status $win_status on Windows, $linux_status on Linux"
    for stream in out err; do
        unix_paths <"$work/$folder.win.$stream" >"$work/$folder.win.$stream.unix"
        diff -u "$work/$folder.linux.$stream" "$work/$folder.win.$stream.unix" ||
            fail "$folder: the std$stream lines differ"
    done
    ! grep -q 'Z:/' "$work/$folder.win.out" "$work/$folder.win.err" ||
        fail "$folder: a path with slashes on Windows"
    echo "checker $folder: status $win_status, $(wc -l <"$work/$folder.win.out") + $(wc -l <"$work/$folder.win.err") lines as on Linux"
done
grep -q 'Z:\\.*\\test.txt' "$work/sound.win.out" || fail "no Windows path in the summary"

# The proof sheets: the same words as many times each, on as many pages. Where a line breaks
# follows the fonts' drawing, so the words are compared, not their places.
"$linux" --preview "$work/linux.pdf" "$work/sound" >/dev/null
bash "$here/wine.sh" "$prefix" "$exe" --preview "Z:$work/windows.pdf" "Z:$work/sound" >/dev/null
words() { tr -s '[:space:]' '\n' | sort; }
pdftotext "$work/linux.pdf" - | words >"$work/linux.words"
pdftotext "$work/windows.pdf" - | unix_paths | words >"$work/windows.words"
[[ $(wc -l <"$work/linux.words") -gt 300 ]] || fail "the Linux proof sheet holds no text"
diff -u "$work/linux.words" "$work/windows.words" || fail "the proof sheets' words differ"
[[ $(pdfinfo "$work/windows.pdf" | sed -n 's/^Pages: *//p') == $(pdfinfo "$work/linux.pdf" | sed -n 's/^Pages: *//p') ]] ||
    fail "the proof sheets have different page counts"
echo "checker proof sheet: $(pdfinfo "$work/windows.pdf" | sed -n 's/^Pages: *//p') pages of the same text"
