#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The proof sheet on a disk too small for it: status 1 with the disk's reason, the old sheet
# byte for byte as it was and no temporary file left; where it fits, a whole PDF. Each size
# is a tmpfs of its own, mounted in a private mount namespace (as root, or as an
# unprivileged user's namespace where the kernel allows one).
# Usage: fulldisk.sh MCTEST_CHECK DEMO_FOLDER
set -euo pipefail
[[ $1 == --inside ]] || { checker=$(realpath "$1") demo=$(realpath "$2"); }
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY

if [[ ${1:-} != --inside ]]; then
    if [[ $(id -u) == 0 ]]; then
        namespace=(unshare --mount --propagation private)
    else
        namespace=(unshare --mount --map-root-user --propagation private)
    fi
    "${namespace[@]}" true 2>/dev/null || {
        echo "FAIL: no private mount namespace here (unshare --mount)" >&2
        exit 1
    }
    exec "${namespace[@]}" bash "$0" --inside "$checker" "$demo"
fi
checker=$2 demo=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
work=$(mktemp -d)
trap 'umount "$work/disk" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/disk"
# The teacher's sheet from before, a PDF the check may replace.
printf '%%PDF-1.4\n%% the sheet of last week\n%%%%EOF\n' >"$work/old.pdf"

# The demo's sheet is about 106 KiB: the sizes fail at its start, its middle and its last
# page, and the last one fits it.
for size in 16k 64k 72k 100k 108k 512k; do
    mount -t tmpfs -o "size=$size,mode=0755" tmpfs "$work/disk"
    cp "$work/old.pdf" "$work/disk/sheet.pdf"
    status=0
    "$checker" --preview "$work/disk/sheet.pdf" "$demo" >"$work/stdout" 2>"$work/stderr" || status=$?
    left=$(ls -A "$work/disk")
    if [[ $size == 512k ]]; then
        [[ $status == 0 ]] || fail "$size: status $status: $(cat "$work/stderr")"
        pdfinfo "$work/disk/sheet.pdf" >/dev/null 2>&1 || fail "$size: the sheet is no whole PDF"
    else
        [[ $status == 1 ]] || fail "$size: status $status, expected 1: $(cat "$work/stdout")"
        grep -q "не удалось записать $work/disk/sheet.pdf: на диске нет места" "$work/stderr" ||
            fail "$size: $(cat "$work/stderr")"
        grep -q 'Пробный лист' "$work/stdout" && fail "$size: the sheet is reported as written"
        cmp -s "$work/old.pdf" "$work/disk/sheet.pdf" || fail "$size: the old sheet has changed"
    fi
    [[ $left == sheet.pdf ]] || fail "$size: the disk holds: $left"
    umount "$work/disk"
done
echo "fulldisk: passed"
