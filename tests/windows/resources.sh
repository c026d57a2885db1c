#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program files' own resources, which Explorer and the taskbar show: each size of the icon
# as its PNG file is, under the first icon group, and the version: resources.sh ICONS EXE...
set -euo pipefail
icons=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for exe in "$@"; do
    wrestool -l "$exe" | grep -q "type=14 --name='IDI_ICON1'" || fail "$exe: no icon group IDI_ICON1"
    name=1
    for size in 16 32 48 64 128 256; do
        wrestool -x --raw --type=3 --name=$name "$exe" >"$work/icon.png"
        cmp -s "$work/icon.png" "$icons/mctest-$size.png" || fail "$exe: icon $name is not mctest-$size.png"
        name=$((name + 1))
    done
    wrestool -x --raw --type=16 --name=1 "$exe" | iconv -f UTF-16LE -t UTF-8 2>/dev/null | tr -d '\0' |
        grep -q "OriginalFilename.*$(basename "$exe")" || fail "$exe: no version naming $(basename "$exe")"
    echo "resources $(basename "$exe"): the icon in 6 sizes, the version"
done
