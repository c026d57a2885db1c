#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cmake --install --strip, as the README has it, into a temporary /usr: exactly the expected
# files land there, stripped, and pass the checks of an installed tree.
# Usage: install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cmake --install "$build" --prefix "$root/usr" --strip >/dev/null || fail "cmake --install"
# The list names the library folder LIBDIR: this build's, as configured.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
sed "s#^LIBDIR/#$libdir/#" "$here/installed-files.txt" >"$root/expected"
check_file_list "$root/usr" "$root/expected"
for binary in bin/mctest bin/mctest-check "$libdir/mctest/mctest-decoders.so"; do
    sections=$(readelf -SW "$root/usr/$binary")
    ! grep -e '\.symtab' -e '\.debug_' <<<"$sections" >&2 || fail "$binary is not stripped"
done
check_tree "$root/usr" "$source"
echo "installed tree: ok"
