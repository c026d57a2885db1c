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

# The tool's remarks, if any, fail the test: an empty verdict is a clean one.
no_remarks() {
    local what=$1
    shift
    local verdict
    verdict=$("$@" 2>&1) || fail "$what: $verdict"
    [[ -z $verdict ]] || fail "$what has remarks: $verdict"
}

# The menu entry, the metainfo, the icons, the manual pages and the programs under prefix (a
# /usr tree: bin/ and share/ beneath it), and the package's own test run against them.
check_tree() {
    local prefix=$1 source=$2
    local id=org.mctest.mctest
    local entry=$prefix/share/applications/$id.desktop
    command -v desktop-file-validate >/dev/null ||
        fail "desktop-file-validate is missing: bash tools/setup.sh test installs desktop-file-utils"
    no_remarks desktop-file-validate desktop-file-validate "$entry"
    grep -qx 'Type=Application' "$entry" || fail "entry: not an application"
    grep -qx 'Name=Программа тестирования' "$entry" || fail "entry: name"
    grep -qx 'Icon=mctest' "$entry" || fail "entry: icon"
    grep -Eqx 'Categories=(.*;)?Education;(.*)?' "$entry" || fail "entry: category"
    local exec
    exec=$(sed -n 's/^Exec=//p' "$entry")
    [[ -x $prefix/bin/$exec ]] || fail "entry: Exec=$exec is not the installed program"

    # The software centres' view: the metainfo, and the entry and icons it leads to.
    local metainfo=$prefix/share/metainfo/$id.metainfo.xml
    local verdict
    verdict=$(appstreamcli validate-tree --pedantic --no-net "${prefix%/usr}" 2>&1) ||
        fail "appstreamcli validate-tree: $verdict"
    [[ $verdict == *'Validation was successful.' && $verdict != *': '* ]] ||
        fail "appstreamcli validate-tree has remarks: $verdict"
    grep -q "<id>$id</id>" "$metainfo" || fail "metainfo: component id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "metainfo: launchable"

    for size in 16 32 48 64 128 256; do
        local icon=$prefix/share/icons/hicolor/${size}x${size}/apps/mctest.png
        [[ $(png_size "$icon") == "${size}x${size}" ]] || fail "$icon is $(png_size "$icon")"
    done
    grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/mctest.svg" || fail "scalable icon"

    # Each manual page renders without a warning and names its program for whatis.
    local page
    for page in "$prefix"/share/man/man1/* "$prefix"/share/man/ru/man1/*; do
        no_remarks "man $page" sh -c 'LC_ALL=C.UTF-8 MANWIDTH=80 \
            man --warnings -E UTF-8 -l -Tutf8 -Z "$1" >/dev/null' man "$page"
        local name=${page##*/}
        lexgrog "$page" | grep -q ": \"${name%%.*} - " || fail "$page: whatis: $(lexgrog "$page")"
    done

    local program
    for program in mctest mctest-check; do
        [[ -x $prefix/bin/$program ]] || fail "bin/$program is not executable"
        # Debian's Qt is on the loader's path: a RUNPATH would only cost look-ups.
        ! readelf -d "$prefix/bin/$program" | grep -E 'RPATH|RUNPATH' >&2 ||
            fail "$program has a RUNPATH"
    done
    # The decoders' module is found from the program's folder, not by a RUNPATH.
    local module
    module=$(find "$prefix/lib" -path '*/mctest/mctest-decoders.so')
    [[ -n $module ]] || fail "no decoders' module under $prefix/lib"
    ! readelf -d "$module" | grep -E 'RPATH|RUNPATH' >&2 || fail "$module has a RUNPATH"
    MCTEST_ROOT=${prefix%/usr} sh "$source/debian/tests/check-demo" >&2 ||
        fail "the package's own test against $prefix"
}
