#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Liberation's fonts renamed to the families the window asks for on Windows, which Wine
lacks: windows-fonts.py FONTS-FOLDER. Liberation Sans stands for MS Sans Serif and Liberation
Serif for Times New Roman, as on Linux; Liberation Sans for Arial too, which Qt on Windows
takes for MS Sans Serif in italic or at a size its bitmaps lack (the question's label), and
whose widths Liberation Sans was drawn to."""
import os
import sys

from fontTools.ttLib import TTFont

LIBERATION = "/usr/share/fonts/truetype/liberation"
FAMILIES = [("LiberationSans", "MS Sans Serif"), ("LiberationSans", "Arial"),
            ("LiberationSerif", "Times New Roman")]
STYLES = {"Regular": "Regular", "Bold": "Bold", "Italic": "Italic", "BoldItalic": "Bold Italic"}

target = sys.argv[1]
os.makedirs(target, exist_ok=True)
for source, family in FAMILIES:
    for suffix, style in STYLES.items():
        font = TTFont(os.path.join(LIBERATION, f"{source}-{suffix}.ttf"))
        full = family if style == "Regular" else f"{family} {style}"
        names = {1: family, 2: style, 4: full, 6: full.replace(" ", "") , 16: family, 17: style}
        for record in font["name"].names:
            if record.nameID in names:
                record.string = names[record.nameID]
        font.save(os.path.join(target, f"{family.replace(' ', '')}-{suffix}.ttf"))
