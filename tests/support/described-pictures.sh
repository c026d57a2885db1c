#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes, in the folder $1, pictures that carry a description of their own, one for each field
# and format the program reads it from, written by exiftool as a teacher's tools write them or
# by hand as bytes; and beside them descriptions.tsv, a line a picture: the file, then the
# description the program should find in it (empty for none), and test.txt (UTF-8), a
# question a picture in the same order.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
: >descriptions.tsv

# Pictures of 40x30, the same drawing in each format.
base() { convert -size 40x30 xc:'#285ac8' -fill '#e6c81e' -draw 'rectangle 0,0 19,14' "$@"; }
tool() { exiftool -q -q -overwrite_original "$@"; }
expect() { printf '%s\t%s\n' "$1" "$2" >>descriptions.tsv; }

# An EXIF block of one little-endian first directory, its entries given as
# "tag type bytes-in-hex", each value stored after the directory.
exif_block() {
    python3 - "$@" <<'EOF'
import struct, sys
entries = [(int(t, 16), int(ty), bytes.fromhex(v)) for t, ty, v in (a.split() for a in sys.argv[1:])]
head = b"II*\0" + struct.pack("<I", 8)
values_at = 8 + 2 + 12 * len(entries) + 4
directory, values = struct.pack("<H", len(entries)), b""
for tag, kind, value in entries:
    if len(value) <= 4:
        directory += struct.pack("<HHI", tag, kind, len(value)) + value.ljust(4, b"\0")
    else:
        directory += struct.pack("<HHII", tag, kind, len(value), values_at + len(values))
        values += value + b"\0" * (len(value) & 1)
sys.stdout.buffer.write(head + directory + b"\0\0\0\0" + values)
EOF
}
hex() { printf '%s' "$1" | iconv -f UTF-8 -t "$2" | od -An -tx1 | tr -d ' \n'; }

# A PNG with a text chunk of type $2, keyword $3 and the text's bytes in hex $4 as the
# chunk holds them (compressed for zTXt): after the pixels, where a tool may put it.
png_with_chunk() {
    base "png:$1.tmp"
    python3 - "$1" "$2" "$3" "$4" <<'EOF'
import struct, sys, zlib
path, kind, keyword, text = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode(), bytes.fromhex(sys.argv[4])
data = open(path + ".tmp", "rb").read()
body = {b"tEXt": keyword + b"\0" + text,
        b"zTXt": keyword + b"\0\0" + zlib.compress(text),
        b"iTXt": keyword + b"\0\1\0ru\0\0" + zlib.compress(text)}[kind]
chunk = struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
end = data.rindex(b"IEND") - 4
open(path, "wb").write(data[:end] + chunk + data[end:])
EOF
    rm "$1.tmp"
}

# JPEG: EXIF's ImageDescription in UTF-8 and in Windows-1251, XMP's description and title,
# Windows' own tags in UTF-16; stock wordings passed over; the order among them.
base j-imagedescription.jpg
tool -ImageDescription='Сатурн и его кольца' j-imagedescription.jpg
expect j-imagedescription.jpg 'Сатурн и его кольца'
base j-cp1251.jpg
tool -charset exif=cp1251 -ImageDescription='  Юпитер, снимок «Вояджера»  ' j-cp1251.jpg
expect j-cp1251.jpg 'Юпитер, снимок «Вояджера»'
base j-xmp-description.jpg
tool -XMP-dc:Description-en='Mars in English' -XMP-dc:Description='Марс, красная планета' \
    j-xmp-description.jpg
expect j-xmp-description.jpg 'Марс, красная планета'
base j-xmp-title.jpg
tool -XMP-dc:Title='Венера' j-xmp-title.jpg
expect j-xmp-title.jpg 'Венера'
base j-xptitle.jpg
tool -XPTitle='Меркурий' j-xptitle.jpg
expect j-xptitle.jpg 'Меркурий'
# As Windows writes it, a character beyond 16 bits in two (exiftool's own writes one).
base j-xpsubject.jpg
exif_block "9c9f 1 $(hex 'Нептун 𝔸' UTF-16LE)0000" >exif.bin
tool '-EXIF<=exif.bin' j-xpsubject.jpg
rm exif.bin
expect j-xpsubject.jpg 'Нептун 𝔸'
base j-xpcomment.jpg
tool -XPComment='Уран, вид сбоку' j-xpcomment.jpg
expect j-xpcomment.jpg 'Уран, вид сбоку'
base j-stock.jpg
tool -ImageDescription='OLYMPUS DIGITAL CAMERA         ' -XPTitle='Луна' j-stock.jpg
expect j-stock.jpg 'Луна'
base j-stock-only.jpg
tool -ImageDescription='SONY DSC' j-stock-only.jpg
expect j-stock-only.jpg ''
# As Windows Explorer leaves it: the Title in ImageDescription and XPTitle, the Comments in
# XPComment.
base j-explorer.jpg
tool -ImageDescription='Солнце' -XPTitle='Солнце' -XPComment='Солнце в телескоп' j-explorer.jpg
expect j-explorer.jpg 'Солнце в телескоп'
base j-all.jpg
tool -ImageDescription='описание EXIF' -XPComment='комментарий' -XMP-dc:Title='заголовок' \
    -XMP-dc:Description='описание XMP' j-all.jpg
expect j-all.jpg 'описание XMP'
# A big-endian block, Windows' tags little-endian in it all the same.
base j-motorola.jpg
tool -ExifByteOrder=MM -XPSubject='Плутон' j-motorola.jpg
expect j-motorola.jpg 'Плутон'

# PNG: text chunks of each kind, after the pixels; XMP in its iTXt.
png_with_chunk p-text.png tEXt Description "$(hex 'Комета Галлея' CP1251)"
expect p-text.png 'Комета Галлея'
png_with_chunk p-ztxt.png zTXt Description "$(hex 'Comet Hale-Bopp' ASCII)"
expect p-ztxt.png 'Comet Hale-Bopp'
png_with_chunk p-itxt.png iTXt Title "$(hex 'Туманность Андромеды' UTF-8)"
expect p-itxt.png 'Туманность Андромеды'
base p-xmp.png
tool -XMP-dc:Description='Млечный Путь' p-xmp.png
expect p-xmp.png 'Млечный Путь'
base p-exiftool.png
tool -PNG:Title='Созвездие Ориона' p-exiftool.png
expect p-exiftool.png 'Созвездие Ориона'
# As the format's guide tells teachers to set it.
base p-described.png
tool -Description='Кольца Сатурна' p-described.png
expect p-described.png 'Кольца Сатурна'
base p-none.png
expect p-none.png ''

# TIFF: its own ImageDescription, and Windows' tags in its first directory.
base t-imagedescription.tif
tool -ImageDescription='Вулкан Ключевская сопка' t-imagedescription.tif
expect t-imagedescription.tif 'Вулкан Ключевская сопка'
base t-described.tif
tool -Description='Камчатка' t-described.tif
expect t-described.tif 'Камчатка'
base t-xpcomment.tif
tool -XPComment='Гейзер' t-xpcomment.tif
expect t-xpcomment.tif 'Гейзер'

# WebP: the EXIF chunk and the XMP chunk.
base -define webp:lossless=true w-exif.webp
tool -ImageDescription='Озеро Байкал' w-exif.webp
expect w-exif.webp 'Озеро Байкал'
base w-xmp.webp
tool -XMP-dc:Title='Эльбрус' w-xmp.webp
expect w-xmp.webp 'Эльбрус'

# GIF: the comment extension, in UTF-8 and, by hand, in Windows-1251.
base g-comment.gif
tool -Comment='Северное сияние' g-comment.gif
expect g-comment.gif 'Северное сияние'
base g-cp1251.gif
python3 - g-cp1251.gif "$(hex 'Полярная звезда' CP1251)" <<'EOF'
import sys
path, text = sys.argv[1], bytes.fromhex(sys.argv[2])
data = open(path, "rb").read()
table = 3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0
at = 13 + table
open(path, "wb").write(data[:at] + b"\x21\xfe" + bytes([len(text)]) + text + b"\0" + data[at:])
EOF
expect g-cp1251.gif 'Полярная звезда'

# SVG: the drawing's own <desc> and <title>.
svg() {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30">%s<rect width="40" height="30" fill="#285ac8"/><rect width="20" height="15" fill="#e6c81e"/></svg>\n' "$2" >"$1"
}
svg s-desc.svg '<title>Глобус</title><desc>Глобус на <html:b xmlns:html="http://www.w3.org/1999/xhtml">подставке</html:b></desc>'
expect s-desc.svg 'Глобус на подставке'
svg s-title.svg '<title>
  Карта России
</title>'
expect s-title.svg 'Карта России'
svg s-nested.svg '<g><title>Не рисунка, а группы</title></g>'
expect s-nested.svg ''

# The test: a question a picture, each of one answer worth a point.
{
    printf 'Описания рисунков\nРисунки с описаниями.\n.\nВсе\n0\n.\n'
    n=0
    while IFS=$'\t' read -r file _; do
        n=$((n + 1))
        printf 'Вопрос %s\n\\%s\nОтвет\n.1\n' "$n" "$file"
    done <descriptions.tsv
} >test.txt
