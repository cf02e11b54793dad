#!/usr/bin/env bash
# Builds pimadd and runs every check there is: the tests of a release build, the
# same tests built with sanitizers, the install tree and packages, the tests of the
# Windows build under Wine, static analysis, a fuzzing run and one benchmark run.
# A stage whose tools are missing is skipped and says so; with CI=true a skipped
# stage is a failure.
set -euo pipefail
trap 'echo "check.sh: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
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

stage "install, Debian package and tarball"
if tool=$(missing dpkg-deb dpkg-shlibdeps file tar); [ -n "$tool" ]; then
    skip "packages" "$tool"
else
    rm -rf build/install-check build/deb-check build/run-check build/_CPack_Packages \
        build/pimadd*.deb build/pimadd*.tar.gz
    cmake --install build --prefix build/install-check >/dev/null
    test -x build/install-check/bin/pimadd
    test -f build/install-check/share/man/man1/pimadd.1
    (cd build && cpack -G DEB >/dev/null && cpack -G TGZ >/dev/null)
    deb=$(echo build/pimadd_*.deb)
    dpkg-deb -c "$deb" | grep -q ' \./usr/bin/pimadd$'
    dpkg-deb -c "$deb" | grep -q ' \./usr/share/man/man1/pimadd\.1$'
    echo "$deb depends on: $(dpkg-deb -f "$deb" Depends)"
    dpkg-deb -f "$deb" Depends | grep -q '^libc6 '
    tar -tzf build/pimadd-*.tar.gz | grep -q '/bin/pimadd$'
    # The packaged executable runs a whole dialogue.
    dpkg-deb -x "$deb" build/deb-check
    mkdir build/run-check
    (cd build/run-check && printf 'list.txt Name dir skin\n' | ../deb-check/usr/bin/pimadd >/dev/null)
    [ "$(cat build/run-check/list.txt)" = "$(printf '#*\nName\ndir\nskin')" ]
    echo "install tree, $deb and the tarball hold what they should"
fi

stage "Windows build, tested under Wine"
wine_loader=$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null || true)
if tool=$(missing x86_64-w64-mingw32-g++-posix); [ -n "$tool" ]; then
    skip "Windows" "$tool (g++-mingw-w64-x86-64)"
elif [ -z "$wine_loader" ]; then
    skip "Windows" "wine64"
else
    cmake --preset windows -DPIMADD_WERROR="$werror" >/dev/null
    cmake --build --preset windows -j "$jobs"
    ctest --preset windows -j "$jobs"
    rm -f build-windows/pimadd-*.zip
    cpack --preset windows >/dev/null
    python3 - build-windows/pimadd-*-win64.zip <<'CHECK'
import sys, zipfile
names = {name.split("/", 1)[-1] for name in zipfile.ZipFile(sys.argv[1]).namelist()}
missing = {"pimadd.exe", "README.md"} - names
sys.exit(f"{sys.argv[1]} lacks {missing}" if missing else print(sys.argv[1], "holds", sorted(names)))
CHECK
fi

stage "static analysis: clang-format, clang-tidy, cppcheck"
if tool=$(missing clang-format clang-tidy cppcheck); [ -n "$tool" ]; then
    skip "static analysis" "$tool"
else
    clang-format --dry-run --Werror src/* tests/unit/* tests/fuzz/*.cpp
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
    if ! build-fuzz/dialogue_input_fuzz -max_total_time="$fuzz_seconds" -print_final_stats=1 \
        -artifact_prefix=build-fuzz/ build-fuzz/corpus tests/fuzz/corpus 2>&1 | tail -n 12; then
        echo "the fuzzer found a failing input: see build-fuzz/crash-*"
        exit 1
    fi
fi

stage "benchmark, run once to show that it works (its figures are not checked)"
if tool=$(missing valgrind hyperfine strace /usr/bin/time dash cc); [ -n "$tool" ]; then
    skip "benchmark" "$tool"
else
    BENCH_QUICK=1 bash bench/run.sh
fi

stage "done"
if [ ${#skipped[@]} -gt 0 ]; then
    echo "skipped stages: ${skipped[*]}"
    [ "${CI:-}" = true ] && { echo "CI runs every stage: install what is missing (.ci/run does)"; exit 1; }
fi
echo "all checks passed"
