#!/usr/bin/env bash
# Fails when a C++ file of the project is not formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files -- 'lib/*.h' 'lib/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp' 'host/*.h' 'host/*.cpp')
# shellcheck disable=SC2086
clang-format --dry-run --Werror $files
echo "format: ok"
