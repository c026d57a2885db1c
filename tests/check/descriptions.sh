#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The pictures' own descriptions as the checker tells them to the teacher: how many have none,
# in the summary, and each one beside its picture on the proof sheet, for the table of
# pictures that tests/support/described-pictures.sh makes.
# Usage: descriptions.sh MCTEST_CHECK
set -euo pipefail
checker=$1
here=$(cd "$(dirname "$0")" && pwd)
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$here/../support/described-pictures.sh" "$work/test"

"$checker" --preview "$work/sheet.pdf" "$work/test" >"$work/stdout" 2>"$work/stderr" ||
    fail "status $?: $(cat "$work/stderr")"
pictures=$(wc -l <"$work/test/descriptions.tsv")
undescribed=$(grep -c $'\t$' "$work/test/descriptions.tsv")
((undescribed > 0 && undescribed < pictures)) || fail "the table has $undescribed of $pictures"
grep -qx "Картинок без описания: $undescribed из $pictures" "$work/stdout" ||
    fail "the summary: $(cat "$work/stdout")"

pdftotext -enc UTF-8 "$work/sheet.pdf" "$work/sheet.txt"
python3 - "$work/test/descriptions.tsv" "$work/sheet.txt" <<'PY'
import sys
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1], encoding="utf-8")]
# The print fonts have no glyph for what lies beyond 16 bits: it prints as nothing.
expected = ["Описание рисунка: " + ("".join(c for c in text if ord(c) < 0x10000).strip()
                                    or "без описания") for _, text in rows]
printed = [line.strip() for line in open(sys.argv[2], encoding="utf-8")
           if line.startswith("Описание рисунка:")]
if printed != expected:
    for want, got in zip(expected + [""] * len(printed), printed + [""] * len(expected)):
        if want != got:
            print(f"expected {want!r}, printed {got!r}", file=sys.stderr)
    sys.exit("FAIL: the proof sheet's descriptions differ")
PY
echo "check descriptions: passed"
