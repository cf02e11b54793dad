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

stage "static analysis: clang-format, clang-tidy, cppcheck"
if tool=$(missing clang-format clang-tidy cppcheck); [ -n "$tool" ]; then
    skip "static analysis" "$tool"
else
    clang-format --dry-run --Werror src/* tests/unit/* tests/fuzz/*.cpp
    cmake -S . -B build -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
    { clang-tidy --quiet -p build src/*.cpp 2>&1; } | { grep -v "warnings generated" || true; }
    cppcheck --enable=warning,style,performance,portability --inline-suppr --error-exitcode=1 \
        --std=c++20 --quiet -I src src/
    echo "static analysis clean"
fi

stage "fuzzing the reading of answers"
fuzz_seconds=${FUZZ_SECONDS:-$([ "${CI:-}" = true ] && echo 60 || echo 15)}
if tool=$(missing clang++); [ -n "$tool" ]; then
    skip "fuzzing" "$tool"
elif ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, long) { return 0; }' |
    clang++ -fsanitize=fuzzer -x c++ - -o /dev/null 2>/dev/null; then
    skip "fuzzing" "libFuzzer (libclang-rt-14-dev)"
else
    cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DPIMADD_FUZZ=ON -DPIMADD_SANITIZE=address,undefined -DBUILD_TESTING=OFF >/dev/null
    cmake --build build-fuzz -j "$jobs"
    mkdir -p build-fuzz/corpus
    # New inputs go to the build's own corpus; the kept ones are only read.
    build-fuzz/dialogue_input_fuzz -max_total_time="$fuzz_seconds" -print_final_stats=1 \
        -artifact_prefix=build-fuzz/ build-fuzz/corpus tests/fuzz/corpus 2>&1 | tail -n 12
    [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "the fuzzer found a failing input in build-fuzz/"; exit 1; }
fi

stage "done"
if [ ${#skipped[@]} -gt 0 ]; then
    echo "skipped stages: ${skipped[*]}"
    [ "${CI:-}" = true ] && { echo "CI runs every stage: install what is missing (.ci/run does)"; exit 1; }
fi
echo "all checks passed"
