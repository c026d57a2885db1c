#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Files that cost the most to check: a folder of 50 000 files whose test names 100 missing
# pictures, a 40 MB question, a 100 MB description, and pictures small on the disk that cost
# gigabytes to decode: a progressive 16000x16000 JPEG (4:4:4), a PNG of 20000x20000, an SVGZ
# of 1 GiB of text, an SVG holding 40 PNGs of 4000x4000, and an SVG naming a FIFO (which
# nothing writes to). mctest-check's time and peak memory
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

import base64, os, struct, subprocess, zlib
def picture(name, file, data):
    folder = test(name, header + f"Вопрос\n\\{file}\nА\n.1\n")
    (folder / file).write_bytes(data)
    return folder
side = 16000
cjpeg = subprocess.Popen(["cjpeg", "-progressive", "-sample", "1x1", "-quality", "50"],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE)
def feed():
    cjpeg.stdin.write(b"P6\n%d %d\n255\n" % (side, side))
    row = bytes([128, 128, 128]) * side
    for _ in range(side):
        cjpeg.stdin.write(row)
    cjpeg.stdin.close()
import threading
feeder = threading.Thread(target=feed)
feeder.start()
jpeg = cjpeg.stdout.read()
feeder.join()
picture("jpeg", "p.jpg", jpeg)
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
def png(width, height):
    deflate = zlib.compressobj(9)
    row = b"\0" + b"\xc8\x50\x1e" * width
    data = b"".join(deflate.compress(row) for _ in range(height)) + deflate.flush()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", data) + chunk(b"IEND", b""))
picture("png", "p.png", png(20000, 20000))
svg = '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="100" height="100">'
gzip = zlib.compressobj(9, zlib.DEFLATED, 31)
spaces = b" " * (1 << 20)
picture("svgz", "p.svgz", gzip.compress(svg.encode()) +
        b"".join(gzip.compress(spaces) for _ in range(1024)) + gzip.compress(b"</svg>") + gzip.flush())
inner = base64.b64encode(png(4000, 4000)).decode()
picture("svgdata", "p.svg", (svg + "".join(
    f'<image x="{i}" width="10" height="10" xlink:href="data:image/png;base64,{inner}"/>'
    for i in range(40)) + "</svg>").encode())
fifo = work / "fifo"
os.mkfifo(fifo)
picture("svgfifo", "p.svg", (svg + f'<image width="50" height="50" xlink:href="{fifo}"/></svg>').encode())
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
for name in folder question description jpeg png svgz svgdata svgfifo; do
    printf '%-12s %-24s' "$name" "$(measure wc -l "$work/$name/test.txt")"
    for program in "$@"; do
        printf ' %-24s' "$(measure "${program#*=}" "$work/$name")"
    done
    echo
done
