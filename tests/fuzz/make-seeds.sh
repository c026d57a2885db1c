#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the fuzz targets' seed corpora: small test files that walk every branch of the
# grammar, and small pictures in each format the loader reads, its own decoders' and Qt's. Run once; the seeds are kept.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tests="$here/corpus/testfile"
pictures="$here/corpus/picture"
mkdir -p "$tests" "$pictures"

python3 - "$tests" <<'PY'
import pathlib, sys
out = pathlib.Path(sys.argv[1])
def crlf(text): return text.replace("\n", "\r\n")
seeds = {
    "one-question-cp1251": crlf("Тест\n.\n.\nВопрос\n.\nДа\n,1\nНет\n.0\n").encode("cp1251"),
    "utf8-bom-levels-picture": ("\ufeffФизика\nОписание\n\n.\nОтлично\n8\nХорошо\n5,5\n"
        "Удовл.\n-2\nПлохо\n.\n.\nКакой?\n\\Pics\\Q1.PNG\nА\n,0\nБ\n,9\nВ\n,3\nГ\n.1\n"
        "Второй\nтекст в две строки\n.\nОдин\n.5\n").encode("utf-8"),
    "lone-cr": "T\r.\r.\rQ\r.\rA\r.5\r".encode("ascii"),
    "lf-trailing-blank": "T\n.\n.\nQ\n.\nA\n.5\n\n \t\n\n".encode("ascii"),
    "header-only": crlf("Тест\nописание\n.\nУровень\n3\n.\n").encode("cp1251"),
    "title-only": "Тест".encode("cp1251"),
    "fifth-answer": crlf("T\n.\n.\nQ\n.\na\n,1\nb\n,1\nc\n,1\nd\n,1\ne\n.1\n").encode("ascii"),
    "fifth-level": crlf("T\n.\na\n4\nb\n3\nc\n2\nd\n1\ne\n0\n.\nQ\n.\nA\n.1\n").encode("ascii"),
    "points-not-digit": crlf("T\n.\n.\nQ\n.\nA\n,x\nB\n.\n").encode("ascii"),
    "minimum-out-of-range": crlf("T\n.\nL\n40000\n.\nQ\n.\nA\n.1\n").encode("ascii"),
    "mixed-ends-nul": b"T\r\n.\n.\rQ\x00q\r\n\\p\x00.png\n,a\rA\r\n.9\n\r",
    "mostly-utf8-one-cp1251-byte": "Тест\n.\n.\nВопрос ".encode("utf-8") + b"\xc4" +
        "\n.\nДа\n.1\n".encode("utf-8"),
    "markers-in-text": crlf("T\n\\d\n,d\n.\n\\L\n1\n,L\n0\n.\nQ\n,q\n\\\n\\a\n,1\n,2\n.3\n").encode("ascii"),
    "empty": b"",
    "bom-only": b"\xef\xbb\xbf",
}
for name, data in seeds.items():
    (out / name).write_bytes(data)
PY

cd "$pictures"
im=/usr/bin/convert
"$im" -size 8x6 gradient:red-blue png24:rgb.png
"$im" -size 8x6 xc:green -colors 4 png8:palette.png
"$im" -size 8x6 gradient:'rgba(0,0,255,0)-rgba(255,0,0,1)' png32:alpha.png
"$im" -size 8x6 gradient: -depth 16 -colorspace gray png:gray16.png
"$im" -size 8x6 gradient: -interlace PNG png:interlaced.png
"$im" -size 8x6 gradient:yellow-navy -quality 80 baseline.jpg
"$im" -size 8x6 gradient:yellow-navy -interlace JPEG progressive.jpg
# An EXIF block that says "rotate 90°" (orientation 6), put in by hand right after SOI.
"$im" -size 8x6 gradient:yellow-navy exif-rotated.jpg
python3 - exif-rotated.jpg <<'PY'
import struct, sys
path = sys.argv[1]
data = open(path, "rb").read()
tiff = b"MM\0*" + struct.pack(">IH", 8, 1) + struct.pack(">HHIHH", 0x0112, 3, 1, 6, 0) + b"\0" * 4
app1 = b"\xff\xe1" + struct.pack(">H", 2 + 6 + len(tiff)) + b"Exif\0\0" + tiff
open(path, "wb").write(data[:2] + app1 + data[2:])
PY
"$im" -size 8x6 gradient:yellow-navy -colorspace gray gray.jpg
"$im" -size 8x6 xc:orange still.gif
"$im" -delay 10 -size 8x6 xc:red xc:blue -loop 0 animated.gif
"$im" -size 8x6 gradient: bmp3:rgb24.bmp
"$im" -size 8x6 xc:teal -colors 16 -type palette bmp3:palette.bmp
"$im" -size 8x6 xc:teal -colors 16 -type palette -compress RLE bmp3:rle.bmp
"$im" -size 8x6 gradient: -compress LZW tiff:lzw.tif
"$im" -size 8x6 gradient: webp:lossy.webp
"$im" -size 8x6 gradient: -define webp:lossless=true webp:lossless.webp
# The loader's own decoders: every way each reads its rows.
"$im" -size 9x7 gradient:red-blue -colors 16 -type palette -compress RLE bmp3:rle4.bmp
"$im" -size 9x7 gradient: -monochrome bmp3:mono.bmp
"$im" -size 9x7 gradient:red-blue -define bmp:subtype=RGB565 bmp:rgb565.bmp
"$im" -size 9x7 gradient:'rgba(0,0,255,0)-rgba(255,0,0,1)' bmp:argb32.bmp
"$im" -size 9x7 gradient:red-blue bmp2:os2.bmp
python3 - rgb24.bmp top-down.bmp <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
off, width, height = struct.unpack_from("<I", data, 10)[0], *struct.unpack_from("<ii", data, 18)
stride = (width * 3 + 3) // 4 * 4
rows = [data[off + y * stride:off + (y + 1) * stride] for y in range(height)]
struct.pack_into("<i", data, 22, -height)
open(sys.argv[2], "wb").write(bytes(data[:off]) + b"".join(reversed(rows)))
PY
"$im" -size 9x7 gradient:red-blue -interlace GIF gif:interlaced.gif
"$im" -size 9x7 gradient:'rgba(0,0,255,0)-rgba(255,0,0,1)' -channel A -threshold 50% gif:transparent.gif
"$im" -size 4x3 xc:red -page 9x7+3+2 gif:offset.gif
"$im" -size 9x7 gradient: -compress LZW -define tiff:rows-per-strip=7 tiff:one-strip.tif
"$im" -size 40x20 gradient:red-blue -depth 8 tiff:strips.tif
tiffcp -c lzw -t -w 16 -l 16 strips.tif tiled.tif
rm strips.tif
"$im" -size 9x7 gradient: -colorspace gray -compress Zip tiff:grey.tif
"$im" -size 9x7 gradient:'rgba(0,0,255,0)-rgba(255,0,0,1)' tiff:alpha.tif
"$im" -size 9x7 gradient: -compress JPEG tiff:jpeg.tif
"$im" -size 9x7 gradient: -depth 16 tiff:deep.tif
"$im" -size 9x7 gradient: -orient RightTop tiff:turned.tif
"$im" -size 9x7 gradient:'rgba(0,0,255,0)-rgba(255,0,0,1)' png32:alpha9.png
cwebp -quiet -q 80 alpha9.png -o alpha-lossy.webp
"$im" -size 9x7 xc:red png:red.png
"$im" -size 9x7 xc:blue png:blue.png
img2webp -lossless red.png -lossy blue.png -o animated.webp
rm red.png blue.png alpha9.png
printf 'Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0' > exif.bin
webpmux -set exif exif.bin lossy.webp -o exif-rotated.webp
rm exif.bin
"$im" -size 9x7 gradient:red-blue ppm:raw.ppm
"$im" -size 9x7 gradient:red-blue -depth 16 ppm:deep.ppm
"$im" -size 9x7 gradient: -monochrome pbm:raw.pbm
"$im" -size 9x7 gradient: -interlace PNG png:interlaced-rgb.png
"$im" -size 9x7 gradient:'rgba(0,0,255,0)-rgba(255,0,0,1)' -interlace PNG png32:interlaced-alpha.png
"$im" -size 16x16 gradient: ico:icon.ico
"$im" -size 8x6 gradient: tga:truevision.tga
"$im" -size 8x6 gradient: -monochrome wbmp:mono.wbmp
"$im" -size 8x6 gradient: -compress none ppm:plain.ppm
"$im" -size 8x6 gradient: pgm:raw.pgm
"$im" -size 8x6 gradient: xpm:pixmap.xpm
cat > vector.svg <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20" viewBox="0 0 40 20">
<rect width="40" height="20" fill="#2a6"/><circle cx="10" cy="10" r="6" fill="#fd0"/>
<text x="20" y="15" font-size="10">Я</text></svg>
SVG
gzip -9n -c vector.svg >vector.svgz
"$im" -size 9x7 gradient: -monochrome xbm:bitmap.xbm
"$im" -size 9x7 gradient:red-blue mng:motion.mng
# Windows metafiles and a cursor, record by record: every kind of record the loader draws.
python3 - <<'PY'
import struct
def wmf_record(function, data=b""):
    if len(data) % 2:
        data += b"\0"
    return struct.pack("<IH", 3 + len(data) // 2, function) + data
def words(*values):
    return struct.pack("<%dh" % len(values), *values)
def wmf(records, box=None, inch=96):
    body = b"".join(records) + struct.pack("<IH", 3, 0)
    most = max(struct.unpack_from("<I", r)[0] for r in records)
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, 9 + len(body) // 2, 8, most, 0)
    if box is None:
        return header + body
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, *box, inch, 0)
    check = 0
    for i in range(0, 20, 2):
        check ^= struct.unpack_from("<H", placeable, i)[0]
    return placeable + struct.pack("<H", check) + header + body
def dib(width, height):
    stride = (width * 3 + 3) // 4 * 4
    rows = b"".join(bytes(b for x in range(width) for b in (x * 40, y * 60, 200)).ljust(stride, b"\0")
                    for y in range(height))
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 0, 0, 0, 0) + rows
shapes = [
    wmf_record(0x020B, words(0, 0)), wmf_record(0x020C, words(60, 80)),
    wmf_record(0x0103, words(8)), wmf_record(0x02FC, struct.pack("<HIH", 0, 0x2040C0, 0)),
    wmf_record(0x02FA, struct.pack("<HhhI", 0x2200, 3, 0, 0x102030)),
    wmf_record(0x012D, words(0)), wmf_record(0x012D, words(1)),
    wmf_record(0x041B, words(30, 40, 5, 5)), wmf_record(0x061C, words(8, 8, 55, 75, 35, 45)),
    wmf_record(0x001E), wmf_record(0x0106, words(2)),
    wmf_record(0x0324, words(5, 10, 40, 25, 55, 2, 45, 18, 45, 4, 55)),
    wmf_record(0x0538, words(2, 4, 3, 50, 5, 75, 5, 75, 30, 50, 30, 55, 10, 70, 10, 62, 25)),
    wmf_record(0x0127, words(-1)), wmf_record(0x0418, words(58, 38, 38, 4)),
    wmf_record(0x0817, words(40, 60, 50, 70, 58, 78, 38, 50)),
    wmf_record(0x081A, words(40, 60, 50, 70, 58, 78, 38, 50)),
    wmf_record(0x0830, words(40, 60, 50, 70, 58, 78, 38, 50)),
    wmf_record(0x0325, words(3, 2, 2, 40, 20, 78, 2)),
    wmf_record(0x0214, words(50, 2)), wmf_record(0x0213, words(58, 30)),
    wmf_record(0x01F0, words(0)),
]
text = [
    wmf_record(0x020C, words(40, 120)),
    wmf_record(0x02FB, struct.pack("<5h8B", -14, 0, 0, 0, 700, 1, 1, 0, 204, 0, 0, 0, 0)
               + b"Liberation Sans".ljust(32, b"\0")),
    wmf_record(0x012D, words(0)), wmf_record(0x0209, struct.pack("<I", 0x0000A0)),
    wmf_record(0x0201, struct.pack("<I", 0xE0E0E0)), wmf_record(0x012E, words(24)),
    wmf_record(0x0521, words(6) + "Привет".encode("cp1251") + words(20, 4)),
    wmf_record(0x0A32, words(34, 4, 3, 2, 0, 24, 60, 38) + b"abc\0" + words(9, 9, 9)),
]
bitmaps = [
    wmf_record(0x020C, words(30, 40)),
    wmf_record(0x0F43, struct.pack("<IH8h", 0xCC0020, 0, 3, 5, 0, 0, 12, 20, 2, 2) + dib(5, 3)),
    wmf_record(0x0B41, struct.pack("<I8h", 0xCC0020, 3, 5, 0, 0, 12, 15, 2, 24) + dib(5, 3)),
    wmf_record(0x0940, struct.pack("<I6h", 0xCC0020, 0, 0, 3, 5, 20, 2) + dib(5, 3)),
    wmf_record(0x061D, struct.pack("<I4h", 0xF00021, 6, 10, 20, 25)),
]
open("shapes.wmf", "wb").write(wmf(shapes))
open("placeable.wmf", "wb").write(wmf(shapes, (0, 0, 80, 60), 96))
open("text.wmf", "wb").write(wmf(text, (0, 0, 120, 40), 96))
open("bitmaps.wmf", "wb").write(wmf(bitmaps))

def emf_record(kind, data=b""):
    data += b"\0" * (-len(data) % 4)
    return struct.pack("<II", kind, 8 + len(data)) + data
def ints(*values):
    return struct.pack("<%di" % len(values), *values)
def emf(records, width, height):
    body = b"".join(records) + struct.pack("<5I", 14, 20, 0, 16, 20)
    frame = (0, 0, round(width * 2540 / 96), round(height * 2540 / 96))
    header = struct.pack("<II4i4iIIIIHHIII4i", 1, 88, 0, 0, width, height, *frame, 0x464D4520,
                         0x10000, 88 + len(body), len(records) + 2, 8, 0, 0, 0, 0, 960, 960, 254, 254)
    return header + body
def points16(kind, *xy):
    return emf_record(kind, ints(0, 0, 0, 0, len(xy) // 2) + struct.pack("<%dh" % len(xy), *xy))
font = ints(3, -16, 0, 0, 0, 400) + bytes((1, 0, 0, 1, 0, 0, 0, 0)) + \
    "Liberation Serif".encode("utf-16-le").ljust(64, b"\0")
shapes = [
    emf_record(17, ints(8)), emf_record(9, ints(800, 600)), emf_record(11, ints(80, 60)),
    emf_record(39, ints(1, 0, 0x30A050, 0)), emf_record(38, ints(2, 0, 20, 0, 0x202020)),
    emf_record(37, ints(1)), emf_record(37, ints(2)),
    emf_record(43, ints(50, 50, 400, 300)), emf_record(44, ints(420, 50, 780, 300, 80, 80)),
    emf_record(33), emf_record(37, struct.pack("<I", 0x80000004)),
    emf_record(42, ints(50, 320, 400, 580)), emf_record(34, ints(-1)),
    points16(86, 450, 320, 780, 320, 600, 580), points16(87, 20, 20, 300, 100, 500, 20),
    points16(85, 20, 590, 200, 400, 400, 700, 780, 590),
    emf_record(27, ints(100, 100)), emf_record(54, ints(200, 150)),
    points16(89, 250, 100, 300, 150), points16(88, 350, 100, 400, 200, 450, 150),
    emf_record(59), emf_record(27, ints(500, 400)), points16(88, 600, 350, 700, 450, 750, 400),
    emf_record(61), emf_record(60), emf_record(63, ints(0, 0, 0, 0)),
    emf_record(45, ints(100, 100, 300, 300, 300, 200, 200, 100)),
    emf_record(47, ints(100, 100, 300, 300, 300, 200, 200, 100)),
    emf_record(46, ints(100, 100, 300, 300, 300, 200, 200, 100)),
    emf_record(35, struct.pack("<6f", 0.9, 0.1, -0.1, 0.9, 10, 5)),
    emf_record(36, struct.pack("<6fI", 1, 0, 0, 1, 5, 5, 2)),
    emf_record(30, ints(10, 10, 700, 500)),
    emf_record(95, ints(4, 0, 0, 0, 0, 0x10000 | 0x200 | 0x1000, 12, 0, 0x0000FF, 0, 0)),
    emf_record(37, ints(4)), emf_record(91, ints(0, 0, 0, 0, 2, 7, 4, 3) +
                                        struct.pack("<14h", 10, 10, 90, 10, 90, 90, 10, 90, 20, 20, 80, 20, 50, 80)),
    emf_record(82, font), emf_record(37, ints(3)), emf_record(24, ints(0x800000)),
    emf_record(22, ints(24)), emf_record(18, ints(1)),
    emf_record(84, ints(0, 0, 0, 0, 1) + struct.pack("<2f", 1, 1) + ints(40, 500, 5, 76, 0, 0, 0, 0, 0, 0)
               + "Тест!".encode("utf-16-le")),
    emf_record(40, ints(1)), emf_record(70, ints(8) + b"EMF+" + bytes(4)),
]
bitmap = dib(5, 3)
stretch = ints(0, 0, 0, 0, 2, 2, 0, 0, 5, 3, 80, 40, 120, len(bitmap) - 40, 0, 0xCC0020, 30, 20)
blt = ints(0, 0, 0, 0, 40, 2, 5, 3, 0xCC0020, 0, 0) + struct.pack("<6f", 1, 0, 0, 1, 0, 0) + \
    ints(0, 0, 100, 40, 140, len(bitmap) - 40)
bitmaps = [emf_record(81, stretch + bitmap), emf_record(76, blt + bitmap),
           emf_record(39, ints(1, 0, 0x808000, 0)), emf_record(37, ints(1)),
           emf_record(76, ints(0, 0, 0, 0, 2, 25, 40, 8, 0xF00021, 0, 0) +
                      struct.pack("<6f", 1, 0, 0, 1, 0, 0) + ints(0, 0, 0, 0, 0, 0))]
open("shapes.emf", "wb").write(emf(shapes, 81, 61))
open("bitmaps.emf", "wb").write(emf(bitmaps, 51, 35))

# A cursor of one 16x16 entry of 32 bits with its mask, its hotspot at 3, 5.
pixels = b"".join(bytes((x * 16, y * 16, 128, 255)) for y in range(16) for x in range(16))
entry = struct.pack("<IiiHHIIiiII", 40, 16, 32, 1, 32, 0, 0, 0, 0, 0, 0) + pixels + bytes(4 * 16)
open("cursor.cur", "wb").write(struct.pack("<HHH4BHHII", 0, 2, 1, 16, 16, 0, 0, 3, 5, len(entry), 22) + entry)
PY
