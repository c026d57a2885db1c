#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages as a distribution builds them, from the last commit (changes not yet
# committed do not count): two builds in two folders give bit-identical .debs; lintian at its
# most pedantic finds nothing in them nor in the source package; their versions, dependencies
# and files are the expected ones; the programs are hardened, have no RUNPATH and leave their
# debugging symbols to the -dbgsym package; the package's own test passes on the unpacked files.
# Usage: package.sh SOURCE_DIR
set -euo pipefail
source=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

git -C "$source" rev-parse -q --verify HEAD >/dev/null || fail "$source is no git checkout"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# One date for every file and archive member: the last commit's.
SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
jobs=$(nproc)
((jobs <= 4)) || jobs=4
export DEB_BUILD_OPTIONS="nocheck parallel=$jobs"

# build NAME: the last commit unpacked in $out/NAME/mctest, its binary packages beside it.
build() {
    local dir=$out/$1
    mkdir -p "$dir/mctest"
    git -C "$source" archive HEAD | tar -x -C "$dir/mctest"
    (cd "$dir/mctest" && dpkg-buildpackage -us -uc -b) >"$dir/build.log" 2>&1 ||
        { tail -n 40 "$dir/build.log" >&2; fail "dpkg-buildpackage -us -uc -b in $dir"; }
}
mkdir -p "$out/source/mctest"
git -C "$source" archive HEAD | tar -x -C "$out/source/mctest"
(cd "$out/source" && dpkg-source -b mctest) >"$out/source.log" 2>&1 ||
    { cat "$out/source.log" >&2; fail "dpkg-source -b"; }
build one
build two
tree=$out/one/mctest

# One version everywhere: the package's, the programs', the newest release in the metainfo;
# and the changelog entry is that release's, written before the commit.
version=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
project_version=$(sed -n 's/^project(mctest VERSION \([^ ]*\) .*/\1/p' "$tree/CMakeLists.txt")
[[ $version == "$project_version" ]] ||
    fail "debian/changelog has $version, CMakeLists.txt $project_version"
release=$(grep -m1 -o '<release version="[^"]*" date="[^"]*"' \
    "$tree/share/metainfo/org.mctest.mctest.metainfo.xml")
changelog_day=$(date -u -d "@$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Timestamp)" +%F)
[[ $release == "<release version=\"$version\" date=\"$changelog_day\"" ]] ||
    fail "the metainfo's newest release is $release, the changelog's $version of $changelog_day"
(($(dpkg-parsechangelog -l "$tree/debian/changelog" -S Timestamp) <= SOURCE_DATE_EPOCH)) ||
    fail "debian/changelog is dated after the commit"

main=mctest_${version}_$arch.deb demo=mctest-demo_${version}_all.deb
dbgsym=mctest-dbgsym_${version}_$arch.deb
diff <(printf '%s\n' "$main" "$demo" "$dbgsym" | LC_ALL=C sort) \
    <(cd "$out/one" && ls -- *.deb | LC_ALL=C sort) >&2 || fail "not the expected packages"
for deb in "$main" "$demo" "$dbgsym"; do
    cmp "$out/one/$deb" "$out/two/$deb" >&2 || fail "$deb differs between two builds"
done

lintian=(lintian -I --pedantic "$out/one/mctest_${version}_$arch.changes"
    "$out/source/mctest_$version.dsc")
"${lintian[@]}" --fail-on error,warning,info,pedantic >"$out/lintian.log" 2>&1 ||
    { cat "$out/lintian.log" >&2; fail "lintian"; }
! grep -v '^running with root privileges' "$out/lintian.log" >&2 || fail "lintian has remarks"

field() { dpkg-deb -f "$out/one/$1" "$2"; }
[[ $(field "$main" Package) == mctest && $(field "$main" Architecture) == "$arch" ]] ||
    fail "$main: package or architecture"
[[ $(field "$demo" Package) == mctest-demo && $(field "$demo" Architecture) == all ]] ||
    fail "$demo: package or architecture"
for deb in "$main" "$demo"; do
    [[ $(field "$deb" Version) == "$version" ]] || fail "$deb: version"
    [[ $(field "$deb" Section) == education ]] || fail "$deb: section"
done
[[ -z $(field "$demo" Depends) ]] || fail "the demo depends on $(field "$demo" Depends)"
[[ $(field "$main" Recommends) == qt6-wayland ]] || fail "Recommends: $(field "$main" Recommends)"

root=$out/root
dpkg-deb -x "$out/one/$main" "$root"
dpkg-deb -x "$out/one/$demo" "$root"

# The dependencies are exactly the owners of what the programs load: the libraries they and
# the decoders' module need, and the plugins and fonts they find at run time (the xcb and
# offscreen platforms and the GIF, JPEG and ICO plugins are Qt's GUI library's). Each is
# looked up by the path it is loaded from: a name matched anywhere finds Qt 5's plugins on a
# machine with both.
depends=$(field "$main" Depends)
mapfile -t needs < <(tr ',' '\n' <<<"$depends" | sed 's/([^)]*)//; s/|.*//; s/ //g' | grep .)
owner() {
    local path found
    # With /usr merged, a library found in /lib is packaged under /usr/lib or the other way.
    for path in "$1" "$(readlink -f "$1")" "/usr$1" "${1#/usr}"; do
        found=$(dpkg -S "$path" 2>/dev/null | grep -v '^diversion' | head -n1 | cut -d: -f1) ||
            true
        [[ -z $found ]] || { echo "$found"; return; }
    done
}
owners=()
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
module=usr/lib/$multiarch/mctest/mctest-decoders.so
for binary in "$root/usr/bin/mctest" "$root/usr/bin/mctest-check" "$root/$module"; do
    program=$(basename "$binary")
    needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    [[ -n $needed ]] || fail "$program needs no libraries?"
    while read -r library; do
        path=$(ldd "$binary" | awk -v lib="$library" '$1 == lib && $2 == "=>" {print $3}')
        [[ -n $path ]] || fail "$program: $library is not found"
        found=$(owner "$path")
        [[ -n $found ]] || fail "$program: no installed package holds $path"
        owners+=("$found")
    done <<<"$needed"
done
# Qt's plugins lie in the folder a run of the checker loads its platform from.
platform=$(cd "$out" && LD_DEBUG=files QT_QPA_PLATFORM=offscreen \
    "$root/usr/bin/mctest-check" "$root/usr/share/mctest/demo" 2>&1 >/dev/null |
    sed -n 's|.*file=\([^ ]*/platforms/libqoffscreen\.so\) .*dynamically loaded.*|\1|p' |
    head -n1) || true
[[ -n $platform ]] || fail "a run of mctest-check loads no offscreen platform plugin"
plugins=$(dirname "$(dirname "$platform")")
loaded=()
for plugin in imageformats/libq{gif,jpeg,ico,tiff,webp,svg}.so platforms/libq{xcb,offscreen}.so; do
    [[ -f $plugins/$plugin ]] || fail "no $plugin in $plugins, where Qt loads its plugins"
    loaded+=("$plugins/$plugin")
done
for font in 'Liberation Sans:style=Regular' 'Liberation Serif:style=Bold'; do
    loaded+=("$(fc-match -f '%{file}' "$font")")
done
for path in "${loaded[@]}"; do
    found=$(owner "$path")
    [[ -n $found ]] || fail "no installed package holds $path"
    owners+=("$found")
done
for package in "${owners[@]}"; do
    [[ " ${needs[*]} " == *" $package "* ]] || fail "$package is no dependency; Depends: $depends"
done
for package in "${needs[@]}"; do
    [[ " ${owners[*]} " == *" $package "* ]] || fail "needless dependency $package"
done
[[ $(owner "$plugins/platforms/libqwayland-generic.so") == qt6-wayland ]] ||
    fail "the Wayland platform is not qt6-wayland's"

# The files: the installed tree's, manual pages and guide compressed; the demo in a package
# of its own, found among the examples too; each package's changelog and copyright.
listing() {
    dpkg-deb -c "$out/one/$1" |
        awk '$1 ~ /^l/ {print $(NF - 2), "->", $NF; next} $1 !~ /^d/ {print $NF}' |
        sed 's|^\./usr/||'
}
installed=$(sed -E -e 's#^(share/man/.*\.1|share/doc/mctest/.*\.md)$#\1.gz#' \
    -e "s#^LIBDIR/#lib/$multiarch/#" "$here/installed-files.txt")
main_files=$(grep -v '^share/mctest/' <<<"$installed")
demo_files=$(grep '^share/mctest/' <<<"$installed")
for package in mctest mctest-demo; do
    docs=$(printf 'share/doc/%s/%s\n' "$package" changelog.gz "$package" copyright)
    if [[ $package == mctest ]]; then main_files+=$'\n'$docs; else demo_files+=$'\n'$docs; fi
done
demo_files+=$'\n'"share/doc/mctest-demo/examples -> ../../mctest/demo"
demo_files+=$'\n'"share/lintian/overrides/mctest-demo"
diff <(LC_ALL=C sort <<<"$main_files") <(listing "$main" | LC_ALL=C sort) >&2 ||
    fail "$main's files differ from the expected (- expected, + packaged)"
diff <(LC_ALL=C sort <<<"$demo_files") <(listing "$demo" | LC_ALL=C sort) >&2 ||
    fail "$demo's files differ from the expected (- expected, + packaged)"

# Hardening: every compilation with the stack protector, stack clash and control-flow
# protection and fortified functions, the
# programs linked with full RELRO as position-independent executables, stripped, their
# symbols in the -dbgsym package under their build ids.
compiles=$(grep -E '/usr/bin/c\+\+ .* -o [^ ]+\.o -c ' "$out/one/build.log")
[[ -n $compiles ]] || fail "no compilations in the build log"
! grep -v -e '-fstack-protector-strong' <<<"$compiles" >&2 || fail "no stack protector"
! grep -v -e '-D_FORTIFY_SOURCE=2' <<<"$compiles" >&2 || fail "no fortified functions"
! grep -v -e '-fstack-clash-protection' <<<"$compiles" >&2 || fail "no stack clash protection"
! grep -v -e '-fcf-protection' <<<"$compiles" >&2 || fail "no control-flow protection"
debug_files=$(listing "$dbgsym")
for program in mctest mctest-check; do
    binary=$root/usr/bin/$program
    dynamic=$(readelf -d "$binary") headers=$(readelf -lW "$binary")
    symbols=$(readelf --dyn-syms -W "$binary") sections=$(readelf -SW "$binary")
    grep -q 'FLAGS_1.*NOW.*PIE' <<<"$dynamic" || fail "$program: not bound now or no PIE"
    grep -q GNU_RELRO <<<"$headers" || fail "$program: no RELRO"
    grep -q ' __stack_chk_fail@' <<<"$symbols" || fail "$program: no stack protector"
    ! grep -e '\.symtab' -e '\.debug_' <<<"$sections" >&2 || fail "$program: not stripped"
    id=$(readelf -n "$binary" | sed -n 's/.*Build ID: //p')
    grep -qx "lib/debug/.build-id/${id:0:2}/${id:2}.debug" <<<"$debug_files" ||
        fail "$program: no debugging symbols for build id $id in $dbgsym"
done
[[ $("$root/usr/bin/mctest" --version) == "mctest $version" ]] || fail "mctest --version"
[[ $("$root/usr/bin/mctest-check" --version) == "mctest-check $version" ]] ||
    fail "mctest-check --version"

check_tree "$root/usr" "$tree"
# The overrides, for the record; each says why in its file.
"${lintian[@]}" --show-overrides 2>&1 | sed -n 's/^O: /lintian override: /p'
echo "packages $main $demo $dbgsym of commit $(git -C "$source" rev-parse --short HEAD): ok,"
echo "identical in two builds; Depends: $depends"
