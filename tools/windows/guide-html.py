#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The teachers' guide as one HTML page that any Windows browser opens: guide-html.py IN.md OUT.html"""
import html
import re
import sys

import markdown

source, target = sys.argv[1], sys.argv[2]
with open(source, encoding="utf-8") as f:
    text = f.read()
text = re.sub(r"<!--.*?-->\s*", "", text, count=1, flags=re.S)
title = re.search(r"^# (.+)$", text, re.M).group(1)
body = markdown.markdown(text, extensions=["tables", "fenced_code", "sane_lists"])
page = f"""<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="utf-8">
<title>{html.escape(title)}</title>
<style>
body {{ font-family: "Segoe UI", Arial, sans-serif; max-width: 52em; margin: 2em auto; padding: 0 1em; line-height: 1.45; }}
code, pre {{ font-family: Consolas, "Courier New", monospace; background: #f3f3f3; }}
pre {{ padding: .6em; overflow-x: auto; }}
table {{ border-collapse: collapse; }}
th, td {{ border: 1px solid #bbb; padding: .25em .5em; vertical-align: top; }}
img {{ max-width: 100%; border: 1px solid #ccc; }}
</style>
</head>
<body>
{body}
</body>
</html>
"""
with open(target, "w", encoding="utf-8", newline="\r\n") as f:
    f.write(page)
