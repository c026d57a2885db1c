#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The tests' usual picture, a yellow top-left quarter on blue, 160x100, as a placeable WMF
and as an EMF, record by record: flag-metafiles.py FOLDER"""
import struct
import sys

folder = sys.argv[1]
BLUE, YELLOW = 0xC85828, 0x1EC8E6  # COLORREF: red in the low byte, #2858C8 and #E6C81E


def wmf_record(function, *words):
    return struct.pack("<IH", 3 + len(words), function) + struct.pack(f"<{len(words)}H", *(w & 0xFFFF for w in words))


def colorref(value):  # two 16-bit words, low first
    return value & 0xFFFF, value >> 16


records = b"".join([
    wmf_record(0x020B, 0, 0),                       # SETWINDOWORG y x
    wmf_record(0x020C, 100, 160),                   # SETWINDOWEXT height width
    wmf_record(0x02FA, 5, 0, 0, 0, 0),              # CREATEPENINDIRECT PS_NULL -> slot 0
    wmf_record(0x012D, 0),                          # SELECTOBJECT 0
    wmf_record(0x02FC, 0, *colorref(BLUE), 0),      # CREATEBRUSHINDIRECT solid blue -> 1
    wmf_record(0x012D, 1),
    wmf_record(0x041B, 101, 161, 0, 0),             # RECTANGLE bottom right top left
    wmf_record(0x02FC, 0, *colorref(YELLOW), 0),    # yellow -> 2
    wmf_record(0x012D, 2),
    wmf_record(0x041B, 51, 81, 0, 0),               # a null pen leaves out the last row and column
    wmf_record(0x0000),                             # EOF
])
words = (18 + len(records)) // 2
header = struct.pack("<HHHIHIH", 1, 9, 0x0300, words, 3, 8, 0)
placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 160, 100, 96, 0)
checksum = 0
for (word,) in struct.iter_unpack("<H", placeable):
    checksum ^= word
with open(f"{folder}/флаг.wmf", "wb") as f:
    f.write(placeable + struct.pack("<H", checksum) + header + records)


def emr(kind, payload):
    return struct.pack("<II", kind, 8 + len(payload)) + payload


body = b"".join([
    emr(37, struct.pack("<I", 0x80000008)),                 # SELECTOBJECT NULL_PEN
    emr(39, struct.pack("<IIII", 1, 0, BLUE, 0)),          # CREATEBRUSHINDIRECT -> 1
    emr(37, struct.pack("<I", 1)),
    emr(43, struct.pack("<iiii", 0, 0, 161, 101)),         # RECTANGLE
    emr(39, struct.pack("<IIII", 2, 0, YELLOW, 0)),        # -> 2
    emr(37, struct.pack("<I", 2)),
    emr(43, struct.pack("<iiii", 0, 0, 81, 51)),
    emr(14, struct.pack("<III", 0, 16, 20)),               # EOF
])
# The frame in 0.01 mm of 160x100 pixels at 96 dpi, on a reference device of 96 dpi.
frame = (0, 0, round(160 * 2540 / 96), round(100 * 2540 / 96))
head_size = 88
total = head_size + len(body)
head = struct.pack("<II4i4iIIIIHHIIIiiii", 1, head_size, 0, 0, 159, 99, *frame, 0x464D4520,
                   0x10000, total, 9, 3, 0, 0, 0, 0, 1920, 1080, 508, 286)
with open(f"{folder}/флаг.emf", "wb") as f:
    f.write(head + body)
