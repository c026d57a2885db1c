# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the install and package tests: checks of an installed tree under a prefix.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Every regular file under prefix, relative to it, is the one expected list.
check_file_list() {
    local prefix=$1 expected=$2
    local actual
    actual=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
    diff <(LC_ALL=C sort "$expected") <(echo "$actual") >&2 ||
        fail "files under $prefix differ from $expected (- expected, + installed)"
}

# A PNG's width and height from its IHDR chunk, as "WxH".
png_size() {
    local bytes
    read -r -a bytes < <(od -An -tu1 -j16 -N8 "$1")
    echo "$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))x$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))"
}

# The menu entry, the icons and the programs under prefix (share/ and bin/ beneath it).
check_tree() {
    local prefix=$1 demo=$2
    local entry=$prefix/share/applications/mctest.desktop
    command -v desktop-file-validate >/dev/null ||
        fail "desktop-file-validate is missing: bash tools/setup.sh test installs desktop-file-utils"
    local verdict
    verdict=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $verdict"
    [[ -z $verdict ]] || fail "desktop-file-validate has remarks: $verdict"
    grep -qx 'Type=Application' "$entry" || fail "entry: not an application"
    grep -qx 'Name=Программа тестирования' "$entry" || fail "entry: name"
    grep -qx 'Icon=mctest' "$entry" || fail "entry: icon"
    grep -Eqx 'Categories=(.*;)?Education;(.*)?' "$entry" || fail "entry: category"
    local exec
    exec=$(sed -n 's/^Exec=//p' "$entry")
    [[ -x $prefix/bin/$exec ]] || fail "entry: Exec=$exec is not the installed program"

    for size in 16 32 48 64 128 256; do
        local icon=$prefix/share/icons/hicolor/${size}x${size}/apps/mctest.png
        [[ $(png_size "$icon") == "${size}x${size}" ]] || fail "$icon is $(png_size "$icon")"
    done
    grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/mctest.svg" || fail "scalable icon"

    [[ -x $prefix/bin/mctest ]] || fail "bin/mctest is not executable"
    # The checker installed beside the program runs from there on a copy of the demo.
    local work
    work=$(mktemp -d)
    cp -r "$demo" "$work/demo"
    local out
    out=$(env -u QT_QPA_PLATFORM -u DISPLAY "$prefix/bin/mctest-check" "$work/demo") ||
        fail "installed mctest-check on the demo: status $?"
    rm -rf "$work"
    grep -qx 'Вопросов: 6' <<<"$out" || fail "installed mctest-check on the demo: $out"
}
