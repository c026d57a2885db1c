#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cpack builds the .deb: its control data, its dependencies (Debian's Qt, image-plugin and
# font packages, which between them provide every library and plugin the programs need), its
# files, and the programs run from it unpacked into a throwaway root.
# Usage: package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; fail "cpack -G DEB"; }
debs=("$out"/*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "cpack made ${#debs[@]} packages"
deb=${debs[0]}

[[ $(dpkg-deb -f "$deb" Package) == mctest ]] || fail "package name"
[[ $(dpkg-deb -f "$deb" Architecture) == "$(dpkg --print-architecture)" ]] || fail "architecture"
[[ -n $(dpkg-deb -f "$deb" Version) ]] || fail "no version"
[[ -n $(dpkg-deb -f "$deb" Maintainer) ]] || fail "no maintainer"
[[ -n $(dpkg-deb -f "$deb" Description) ]] || fail "no description"
for field in Pre-Depends Recommends Suggests Conflicts Breaks Replaces Provides; do
    [[ -z $(dpkg-deb -f "$deb" "$field") ]] || fail "unexpected $field"
done

# The dependencies: names only, each one of Debian's Qt, image-plugin or font packages, or a
# library the picture loader decodes with.
depends=$(dpkg-deb -f "$deb" Depends)
mapfile -t needs < <(tr ',' '\n' <<<"$depends" | sed 's/([^)]*)//; s/|.*//; s/ //g' | grep .)
((${#needs[@]} > 0)) || fail "no dependencies"
for package in "${needs[@]}"; do
    [[ $package == libqt6* || $package == qt6-* || $package == fonts-* ||
        $package == libwebp7 || $package == libtiff6 || $package == libgif7 ||
        $package == libpng16-16 ]] ||
        fail "dependency $package is no Qt, image-plugin, font or picture-decoder package"
    dpkg-query -W "$package" >/dev/null 2>&1 || apt-cache show "$package" >/dev/null 2>&1 ||
        fail "dependency $package is no Debian package"
done
depends_on() {
    local package
    for package in "${needs[@]}"; do [[ $package == "$1" ]] && return 0; done
    return 1
}
# The Debian package that holds the file matching pattern, which must be a dependency; the C
# and C++ runtime may come through Qt's own dependencies instead.
owner_is_dependency() {
    local pattern=$1 allowed=${2:-}
    local owner
    owner=$(dpkg -S "$pattern" 2>/dev/null | grep -v '^diversion' | head -n1 | cut -d: -f1) ||
        true
    [[ -n $owner ]] || fail "no installed package holds $pattern"
    depends_on "$owner" || [[ " $allowed " == *" $owner "* ]] ||
        fail "$pattern comes from $owner, which is not a dependency"
}

root=$out/root
dpkg -x "$deb" "$root"
runtime="libc6 libstdc++6 libgcc-s1"
for program in mctest mctest-check; do
    # The libraries the program itself needs (what they need in turn comes with them), each
    # where the loader finds it.
    binary=$root/usr/bin/$program
    needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    [[ -n $needed ]] || fail "$program needs no libraries?"
    while read -r library; do
        path=$(ldd "$binary" | awk -v lib="$library" '$1 == lib && $2 == "=>" {print $3}')
        [[ -n $path ]] || fail "$program: $library is not found"
        owner_is_dependency "*/$(basename "$(dirname "$path")")/$library" "$runtime"
    done <<<"$needed"
done
# Every picture format the authors' guide promises (BMP is built into Qt's GUI library), the
# xcb and offscreen platforms, the fonts.
for plugin in gif jpeg ico tiff webp svg; do
    owner_is_dependency "*/qt6/plugins/imageformats/libq$plugin.so"
done
owner_is_dependency "*/qt6/plugins/platforms/libqxcb.so"
owner_is_dependency "*/qt6/plugins/platforms/libqoffscreen.so"
owner_is_dependency "*/LiberationSans-Regular.ttf"
owner_is_dependency "*/LiberationSerif-Bold.ttf"

# The files, under /usr, and the same checks as on an installed tree.
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | LC_ALL=C sort)
diff <(LC_ALL=C sort "$here/installed-files.txt") <(echo "$listed") >&2 ||
    fail "the package's files differ from installed-files.txt (- expected, + packaged)"
check_tree "$root/usr" "$source/examples/demo"
echo "package $(basename "$deb"): ok; Depends: $depends"
