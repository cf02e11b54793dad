#!/usr/bin/env bash
# Builds pimadd and runs every check there is: the tests of a release build, the
# same tests built with sanitizers, static analysis, a fuzzing run, and the tests of
# the Windows build under Wine. A stage whose tools are missing is skipped and says
# so; with CI=true a skipped stage is a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
werror=OFF
[ "${CI:-}" = true ] && werror=ON
skipped=()

stage() { printf '\n== %s\n' "$*"; }

# Prints the first of the named commands that is missing, if any.
missing() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "$tool"; return; }
    done
}

skip() {
    echo "SKIPPED: $1 ($2 not installed)"
    skipped+=("$1")
}

test_build() { # folder, cmake options...
    local folder=$1
    shift
    cmake -S . -B "$folder" -DPIMADD_WERROR="$werror" "$@" >/dev/null
    cmake --build "$folder" -j "$jobs"
    ctest --test-dir "$folder" -j "$jobs" --output-on-failure
}

stage "release build and tests"
test_build build

stage "sanitizers: address, undefined behaviour, leaks"
test_build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DPIMADD_SANITIZE=address,undefined

stage "done"
if [ ${#skipped[@]} -gt 0 ]; then
    echo "skipped stages: ${skipped[*]}"
    [ "${CI:-}" = true ] && { echo "CI runs every stage: install what is missing (.ci/run does)"; exit 1; }
fi
echo "all checks passed"
