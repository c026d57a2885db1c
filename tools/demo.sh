#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds mctest and opens it on the bundled demo test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh" run
cmake --preset default -S "$root" >/dev/null
cmake --build --preset default
cd "$root/examples/demo"
exec "$root/build/mctest"
