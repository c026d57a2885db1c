#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds mctest and opens it on the bundled demo test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh" run
# The run packages alone build the program; the tests and benchmarks need the test ones.
cd "$root"
cmake --preset app >/dev/null
cmake --build --preset app
cd "$root/examples/demo"
exec "$root/build-app/mctest"
