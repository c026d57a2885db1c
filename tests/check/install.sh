#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cmake --install into a temporary prefix: exactly the expected files land there, the menu
# entry is valid and names the installed program and icon, and the installed checker runs.
# Usage: install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
check_file_list "$prefix" "$here/installed-files.txt"
check_tree "$prefix" "$source/examples/demo"
echo "installed tree: ok"
