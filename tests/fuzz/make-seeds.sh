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
