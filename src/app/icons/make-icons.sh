#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates the PNG icons from mctest.svg, and the Windows icon from them.
# Needs rsvg-convert (Debian: librsvg2-bin) and ImageMagick's convert.
# The 16x16 icon is drawn pixel by pixel below (8 colours), because a
# rendering of the SVG at that size blurs the answer bubbles; at that size the
# chosen answer is a plain filled bubble, the tick would be a smudge.
set -eu
cd "$(dirname "$0")"

for size in 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" mctest.svg -o "mctest-$size.png"
    convert "mctest-$size.png" -strip "PNG32:mctest-$size.png"
done

tmp=$(mktemp --suffix=.xpm)
trap 'rm -f "$tmp"' EXIT
cat > "$tmp" <<'XPM'
/* XPM */
static char *mctest16[] = {
"16 16 8 1",
". c None",
"D c #1B5E20",
"W c #FFFFFF",
"F c #C8E6C9",
"L c #A5C8A8",
"G c #78909C",
"B c #2E9D3A",
"M c #6DBA73",
"..DDDDDDDDDD....",
"..DWWWWWWWDFD...",
"..DWWWWWWWDDDD..",
"..DWLDLWWWWWWD..",
"..DWDWDWGGGGWD..",
"..DWLDLWWWWWWD..",
"..DWWWWWWWWWWD..",
"..DWMBMWWWWWWD..",
"..DWBBBWGGGGWD..",
"..DWMBMWWWWWWD..",
"..DWWWWWWWWWWD..",
"..DWLDLWWWWWWD..",
"..DWDWDWGGGGWD..",
"..DWLDLWWWWWWD..",
"..DWWWWWWWWWWD..",
"..DDDDDDDDDDDD.."
};
XPM
convert "$tmp" -strip -colors 16 "PNG8:mctest-16.png"

# The Windows icon of the program file: each size's PNG as it is, in an icon directory
# (Windows Vista and later read PNG entries).
python3 - mctest.ico 16 32 48 64 128 256 <<'PY'
import struct, sys
out, sizes = sys.argv[1], sys.argv[2:]
images = [open(f"mctest-{size}.png", "rb").read() for size in sizes]
offset = 6 + 16 * len(images)
directory = b""
for size, data in zip(map(int, sizes), images):
    directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
with open(out, "wb") as ico:
    ico.write(struct.pack("<HHH", 0, 1, len(images)) + directory + b"".join(images))
PY
