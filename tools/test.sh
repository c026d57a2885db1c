#!/usr/bin/env bash
# Installs what is missing, builds mctest and runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh test
cmake --workflow --preset default
