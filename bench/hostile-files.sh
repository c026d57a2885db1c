#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Files that cost the most to check: a folder of 50 000 files whose test names 100 missing
# pictures, a 40 MB question and a 100 MB description. mctest-check's time and peak memory
# on each, beside `wc -l` reading the same test file, the floor of any check (median of
# ROUNDS rounds; a run is stopped after 60 s and shown as "> 60 s").
# Usage: bench/hostile-files.sh ROUNDS mctest-check=PATH [NAME=PATH...]
set -euo pipefail
rounds=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import pathlib, sys
work = pathlib.Path(sys.argv[1])
def test(name, text):
    folder = work / name
    folder.mkdir()
    (folder / "test.txt").write_bytes(text.replace("\n", "\r\n").encode("cp1251"))
    return folder
header = "Тест\nОписание\n.\nДа\n0\n.\n"
folder = test("folder", header + "".join(f"Вопрос {q}?\n\\Нет{q}.png\nА\n.1\n" for q in range(100)))
for i in range(50000):
    (folder / f"f{i:05d}.dat").touch()
test("question", header + "слово " * (40 * 1024 * 1024 // 6) + "\n.\nА\n.1\n")
test("description", "Тест\n" + "строка описания\n" * (100 * 1024 * 1024 // 16) +
     ".\nДа\n0\n.\nВопрос\n.\nА\n.1\n")
PY

# median of the rounds' "seconds KiB" lines: prints "seconds s, MiB MiB"
measure() {
    local i
    for ((i = 0; i < rounds; i++)); do
        /usr/bin/time -f '%e %M' -o "$work/time" timeout 60 "$@" >/dev/null 2>&1 || true
        # time's own first line tells of a command that was killed
        tail -n 1 "$work/time"
    done | sort -n | awk '{t[NR] = $1; m[NR] = $2} END {i = int((NR + 1) / 2);
        if (t[i] >= 60) printf "  > 60 s %7.1f MiB", m[i] / 1024;
        else printf "%6.2f s %7.1f MiB", t[i], m[i] / 1024}'
}

printf '%-12s %-24s' file "wc -l"
for program in "$@"; do printf ' %-24s' "${program%%=*}"; done
echo
for name in folder question description; do
    printf '%-12s %-24s' "$name" "$(measure wc -l "$work/$name/test.txt")"
    for program in "$@"; do
        printf ' %-24s' "$(measure "${program#*=}" "$work/$name")"
    done
    echo
done
