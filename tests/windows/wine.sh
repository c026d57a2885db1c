#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows program of the build under Wine, in the tests' own Wine prefix, which it
# makes at the first run: wine.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# Wine passes no variable that starts with QT_, so each is passed as WINEQT_…, which Wine
# hands on without its prefix. The prefix has Liberation's fonts under the names the window's
# fonts have on Windows, which Wine lacks: Times New Roman, MS Sans Serif and Arial
# (windows-fonts.py).
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: nothing of ours needs them, and Wine would ask to download them.
export WINEDLLOVERRIDES="mscoree=;mshtml=;${WINEDLLOVERRIDES:-}"
while IFS='=' read -r name _; do
    [[ $name == QT_* ]] && export "WINE$name=${!name}"
done < <(env)

# A prefix made by another version of this script or of its fonts is made anew.
version=$(cat "$0" "$(dirname "$0")/windows-fonts.py" | sha256sum | cut -c1-16)

make_prefix() {
    local fresh=$prefix.new
    rm -rf "$fresh"
    WINEPREFIX=$fresh wineboot --init >/dev/null 2>&1
    /usr/bin/python3 "$(dirname "$0")/windows-fonts.py" "$fresh/drive_c/windows/Fonts"
    # Registered as an installer registers a font, which DirectWrite's list of them reads.
    local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' file face
    # Wine names a bitmap font of that name that its Debian package leaves out.
    WINEPREFIX=$fresh wine reg delete "$key" /v "MS Sans Serif" /f >/dev/null 2>&1
    for file in "$fresh"/drive_c/windows/Fonts/*.ttf; do
        file=${file##*/}
        face=${file%.ttf}
        face=${face/MSSansSerif/MS Sans Serif}
        face=${face/TimesNewRoman/Times New Roman}
        face=${face/-Regular/}
        face=${face/-BoldItalic/ Bold Italic}
        face=${face/-Bold/ Bold}
        face=${face/-Italic/ Italic}
        WINEPREFIX=$fresh wine reg add "$key" /v "$face (TrueType)" /d "$file" /f >/dev/null 2>&1
    done
    WINEPREFIX=$fresh wineserver -w
    echo "$version" >"$fresh/mctest-version"
    rm -rf "$prefix"
    mv "$fresh" "$prefix"
}
current() { [[ $(cat "$prefix/mctest-version" 2>/dev/null) == "$version" ]]; }
if ! current; then
    mkdir -p "$(dirname "$prefix")"
    exec 9>"$prefix.lock"
    flock 9
    current || make_prefix
    flock -u 9
fi
exec wine "$@"
