#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The proof sheet as a teacher makes it, with no display: the demo's PDF read back with
# poppler's pdfinfo and pdftotext, and nothing written anywhere but the file named, which
# replaces only a PDF.
# Usage: preview.sh MCTEST_CHECK DEMO_FOLDER
set -euo pipefail
checker=$1 demo=$2
here=$(cd "$(dirname "$0")" && pwd)
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null ||
    fail "pdfinfo or pdftotext is missing: bash tools/setup.sh test installs poppler-utils"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
work=$(realpath "$work")
cp -r "$demo" "$work/demo"
mkdir "$work/out"

# Every name, kind, size and content under a folder.
snapshot() {
    (cd "$1" && find . -printf '%P %y %s\n' | LC_ALL=C sort && find . -type f -exec sha256sum {} + | LC_ALL=C sort)
}
# status ARGS...: runs the checker, its output in $work/stdout and $work/stderr.
run() {
    local status=0
    "$checker" "$@" >"$work/stdout" 2>"$work/stderr" || status=$?
    echo "$status"
}
demo_before=$(snapshot "$work/demo")

# The demo's sheet, named relative to the working directory, which the check leaves.
status=$(cd "$work/out" && run --preview demo.pdf "$work/demo")
[[ $status == 0 ]] || fail "demo: status $status: $(cat "$work/stderr")"
[[ ! -s $work/stderr ]] || fail "demo: something on stderr: $(cat "$work/stderr")"
grep -qx "Пробный лист: $work/out/demo.pdf" "$work/stdout" || fail "demo: $(cat "$work/stdout")"
[[ $(snapshot "$work/demo") == "$demo_before" ]] || fail "the demo's folder changed"
[[ $(ls -A "$work/out") == demo.pdf ]] || fail "out/ holds $(ls -A "$work/out")"

info=$(pdfinfo "$work/out/demo.pdf")
pages=$(sed -n 's/^Pages: *//p' <<<"$info")
# The intro and six questions, three to a page; the level table fits on the third.
[[ $pages == 3 ]] || fail "demo: $pages pages"
sizes=$(pdfinfo -f 1 -l "$pages" "$work/out/demo.pdf" | sed -n 's/^Page *[0-9]* size: *//p' | sort -u)
[[ $sizes == "595 x 842 pts (A4)" ]] || fail "demo: page sizes $sizes"
pdftotext -enc UTF-8 "$work/out/demo.pdf" "$work/sheet.txt"
python3 "$here/proofsheet.py" "$work/demo/test.txt" "$work/sheet.txt" "$pages"
# Text, not pictures of text: the fonts are in the file, the only images are the pictures.
pdffonts "$work/out/demo.pdf" | grep -q 'LiberationSans' || fail "demo: no embedded text font"
images=$(pdfimages -list "$work/out/demo.pdf" | awk 'NR > 2 && $3 == "image"' | wc -l)
[[ $images == 3 ]] || fail "demo: $images images, not the three pictures"

# Three screens to a page, the level part under the last screen or, when the last page is
# full, on one of its own: page counts on either side of a full page.
mkdir "$work/count"
for case in 1:1 2:2 3:2 5:3 6:3; do # questions:pages
    questions=${case%:*} expected=${case#*:}
    {
        printf 'Счёт страниц\r\nОписание\r\n.\r\nВерно\r\n1\r\nНеверно\r\n0\r\n.\r\n'
        for ((i = 1; i <= questions; i++)); do
            printf 'Вопрос %d?\r\n.\r\nДа\r\n,1\r\nНет\r\n.0\r\n' "$i"
        done
    } >"$work/count/test.txt"
    [[ $(run --preview "$work/out/count.pdf" "$work/count") == 0 ]] ||
        fail "$questions questions: $(cat "$work/stderr")"
    pages=$(pdfinfo "$work/out/count.pdf" | sed -n 's/^Pages: *//p')
    [[ $pages == "$expected" ]] || fail "$questions questions: $pages pages, not $expected"
    pdftotext -enc UTF-8 "$work/out/count.pdf" "$work/count.txt"
    grep -qF "стр. $expected из $expected" "$work/count.txt" ||
        fail "$questions questions: no «стр. $expected из $expected» on the sheet"
    # One total or several: the verb agrees.
    case $questions in
        1) sums='«Верно» — от 1; его даёт сумма 1.' ;;
        2) sums='«Верно» — от 1; его дают суммы 1–2.' ;;
        *) sums="«Верно» — от 1; его дают суммы 1–$questions." ;;
    esac
    grep -qF "$sums" "$work/count.txt" || fail "$questions questions: no «$sums» on the sheet"
done
rm "$work/out/count.pdf"

# The lines the sheet names (each screen's, a picture's, the level table's), the same in a
# file with LF, CR LF or lone CR line ends.
mkdir "$work/ends"
for end in $'\n' $'\r\n' $'\r'; do
    {
        printf 'Концы строк%sОписание%s.%sВерно%s1%s.%s' "$end" "$end" "$end" "$end" "$end" "$end"
        for i in 1 2; do
            printf 'Вопрос %d?%s\\нет.png%sДа%s,1%sНет%s.0%s' "$i" "$end" "$end" "$end" "$end" "$end" "$end"
        done
    } >"$work/ends/test.txt"
    [[ $(run --preview "$work/out/ends.pdf" "$work/ends") == 0 ]] || fail "line ends: $(cat "$work/stderr")"
    lines=$(pdftotext -enc UTF-8 "$work/out/ends.pdf" - | grep -o 'строка [0-9]*' | cut -d' ' -f2 | paste -sd' ')
    [[ $lines == "1 7 8 13 14 4 6" ]] || fail "line ends $(printf %q "$end"): the sheet names lines $lines"
done
rm "$work/out/ends.pdf"

# Texts Qt would read as its own ("&", "[*]", markup, "%1", tabs) are printed as the file has
# them: on the screens, which the window draws, and in the key, the level table and the
# warnings, which name the picture too.
mkdir "$work/as-written"
cp "$here/../support/as-written.txt" "$work/as-written/test.txt"
[[ $(run --preview "$work/out/as-written.pdf" "$work/as-written") == 0 ]] ||
    fail "as-written: $(cat "$work/stderr")"
pdftotext -enc UTF-8 "$work/out/as-written.pdf" "$work/as-written.txt"
python3 "$here/proofsheet.py" "$work/as-written/test.txt" "$work/as-written.txt" 1
grep -qF 'картинка «\<b>рис</b> & %1.png» не найдена' "$work/as-written.txt" ||
    fail "as-written: the picture's name is not in the warnings"
# The screens' column alone; a tab's gap reads as a space.
pdftotext -enc UTF-8 -x 0 -y 0 -W 270 -H 842 "$work/out/as-written.pdf" - | tr -s ' ' >"$work/screens.txt"
# The title, the description, the question and its answers.
sed -n '1,3p;8p;10p;12p;14p;16p' "$work/as-written/test.txt" | tr -s '\t ' ' ' |
    while IFS= read -r text; do
        grep -qxF -- "$text" "$work/screens.txt" ||
            fail "as-written: no screen shows «$text»: $(cat "$work/screens.txt")"
    done
rm "$work/out/as-written.pdf"

# Never written over: test.txt, a picture, any file that is not a PDF, a folder.
echo "записи учителя" >"$work/out/notes.txt"
mkdir "$work/out/folder.pdf"
out_before=$(snapshot "$work/out")
for target in "$work/demo/test.txt" "$work/demo/saturn.png" "$work/out/notes.txt" \
    "$work/out/folder.pdf"; do
    [[ $(run --preview "$target" "$work/demo") == 2 ]] || fail "$target: status"
    grep -q '^mctest-check: ' "$work/stderr" || fail "$target: $(cat "$work/stderr")"
    [[ ! -s $work/stdout ]] || fail "$target: a check was run: $(cat "$work/stdout")"
done
[[ $(snapshot "$work/demo") == "$demo_before" ]] || fail "a refused target changed the demo"
[[ $(snapshot "$work/out") == "$out_before" ]] || fail "a refused target changed out/"

# Only a name that ends in .pdf, in any case, is written: not one the program would read as
# its test (the test file of another case beside it), nor a new file of another kind.
for target in "$work/demo/TEST.TXT" "$work/out/sheet.pdf.txt" "$work/out/sheet"; do
    [[ $(run --preview "$target" "$work/demo") == 2 ]] || fail "$target: status"
    grep -qx "mctest-check: $target: имя пробного листа должно кончаться на .pdf" "$work/stderr" ||
        fail "$target: $(cat "$work/stderr")"
done
[[ $(snapshot "$work/demo") == "$demo_before" ]] || fail "a refused name changed the demo"
[[ $(snapshot "$work/out") == "$out_before" ]] || fail "a refused name changed out/"

# A PDF is replaced, whatever the case of its suffix.
printf '%%PDF-1.4 an old sheet\n' >"$work/out/old.PDF"
[[ $(run --preview "$work/out/old.PDF" "$work/demo") == 0 ]] || fail "old PDF: status"
pdfinfo "$work/out/old.PDF" >/dev/null 2>&1 || fail "old PDF: not replaced by a sheet"

# A folder that takes no new file: the reason in Russian words, not the C library's English.
[[ $(run --preview /sys/sheet.pdf "$work/demo") == 1 ]] || fail "/sys: status"
grep -qx 'mctest-check: не удалось записать /sys/sheet.pdf: [^A-Za-z]*' "$work/stderr" ||
    fail "/sys: $(cat "$work/stderr")"

# A file the test names as a picture, missing or not, in any letter case, is never written:
# the program would read the sheet as that picture.
mkdir "$work/names"
printf 'Тест\r\nОписание\r\n.\r\nДа\r\n0\r\n.\r\nВопрос?\r\n\\Рисунки\\Лист.pdf\r\nА\r\n.1\r\n' \
    >"$work/names/test.txt"
mkdir "$work/names/рисунки"
names_before=$(snapshot "$work/names")
[[ $(run --preview "$work/names/рисунки/ЛИСТ.PDF" "$work/names") == 1 ]] || fail "named: status"
grep -q 'называет сам тест' "$work/stderr" || fail "named: $(cat "$work/stderr")"
[[ $(snapshot "$work/names") == "$names_before" ]] || fail "named: the folder holds $(ls -AR "$work/names")"

# A file the program refuses: its fault, status 1, and no PDF, nor anything else.
mkdir "$work/faulty"
printf 'Тест\r\n.\r\n' >"$work/faulty/test.txt"
out_before=$(snapshot "$work/out")
[[ $(run --preview "$work/out/faulty.pdf" "$work/faulty") == 1 ]] || fail "faulty: status"
grep -qx "$work/faulty/test.txt:2: ошибка: .*" "$work/stderr" || fail "faulty: $(cat "$work/stderr")"
[[ $(snapshot "$work/out") == "$out_before" ]] || fail "faulty: out/ changed: $(ls -A "$work/out")"
[[ $(ls -A "$work/faulty") == test.txt ]] || fail "faulty: its folder holds $(ls -A "$work/faulty")"

# Named inside the test's folder, it is the one file added there.
[[ $(run --preview "$work/demo/sheet.pdf" "$work/demo") == 0 ]] || fail "in the folder: status"
[[ $(ls -A "$work/demo" | LC_ALL=C sort) == $( (ls -A "$demo" && echo sheet.pdf) | LC_ALL=C sort) ]] ||
    fail "in the folder: it holds $(ls -A "$work/demo")"
echo "mctest-check --preview: ok"
