#!/usr/bin/env bash
# Builds pimadd and runs every check there is: the tests of a release build, the
# same tests built with sanitizers, the static portable build, the install tree
# and packages, the tests of the Windows build under Wine, static analysis, a
# fuzzing run and one benchmark run.
#
# On Debian and its derivatives it first installs, with apt-get (as root, or
# through sudo), the packages the checks need that are missing, and says which;
# PIMADD_INSTALL=no leaves the system as it is. A stage whose tools are still
# missing is skipped and says so; with CI=true a skipped stage is a failure.
set -euo pipefail
trap 'echo "check.sh: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
werror=OFF
[ "${CI:-}" = true ] && werror=ON
skipped=()

# Each heading says how long the run has taken so far, to show where the time goes.
stage() { printf '\n== %s (%dm%02ds in)\n' "$*" $((SECONDS / 60)) $((SECONDS % 60)); }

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

# Debian's packages for every stage.
packages=(
    cmake make g++ libgtest-dev googletest python3                # build and tests
    strace groff-base mandoc                                      # more tests, the man page
    dpkg-dev file lintian devscripts                              # packages (hardening-check)
    g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user       # the ARM builds and their tests
    qemu-user-static rpm rpmlint bzip2 cpio                       # ARM in an empty root, the RPM
    g++-mingw-w64-x86-64 wine64 wixl msitools                     # the Windows build, its tests, the MSI
    clang-tidy clang-format cppcheck clang libclang-rt-14-dev     # static analysis, fuzzing
    valgrind hyperfine time dash                                  # the benchmark
)

install_missing_packages() {
    command -v apt-get >/dev/null && command -v dpkg-query >/dev/null || {
        echo "not a Debian system: install by hand what the stages below say they lack"
        return
    }
    local package wanted=()
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            wanted+=("$package")
    done
    [ ${#wanted[@]} -eq 0 ] && { echo "every package the checks need is installed"; return; }
    if [ "${PIMADD_INSTALL:-yes}" = no ]; then
        echo "not installing (PIMADD_INSTALL=no): ${wanted[*]}"
        return
    fi
    local as_root=()
    if [ "$(id -u)" != 0 ]; then
        command -v sudo >/dev/null || {
            echo "cannot install without root or sudo: ${wanted[*]}"
            return
        }
        as_root=(sudo)
    fi
    echo "installing with apt-get: ${wanted[*]}"
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq --no-install-recommends "${wanted[@]}" </dev/null ||
        echo "the install failed: the stages that need what is missing will be skipped"
}

# Configures a build; a test that the build leaves out for lack of its tool
# counts as a skipped stage.
configure() { # name, cmake arguments...
    local name=$1 notes
    shift
    notes=$(cmake "$@" -DPIMADD_WERROR="$werror" 2>&1 >/dev/null) || { echo "$notes"; return 1; }
    [ -z "$notes" ] || echo "$notes"
    if grep -q ' are off: ' <<<"$notes"; then
        skipped+=("some tests of the $name build")
    fi
}

test_build() { # name, folder, cmake options...
    local name=$1 folder=$2
    shift 2
    configure "$name" -S . -B "$folder" "$@"
    cmake --build "$folder" -j "$jobs"
    ctest --test-dir "$folder" -j "$jobs" --output-on-failure
}

stage "what the checks need"
install_missing_packages

stage "release build and tests"
test_build release build

stage "sanitizers: address, undefined behaviour, leaks"
test_build sanitizers build-sanitize -DCMAKE_BUILD_TYPE=Debug -DPIMADD_SANITIZE=address,undefined

stage "portable build: a static PIE, its tests and its tarball"
configure portable --preset portable
cmake --build --preset portable -j "$jobs"
ctest --preset portable -j "$jobs"
rm -f build-portable/pimadd-*.tar.gz
cpack --preset portable >/dev/null

# An ARM build and its portable one, cross-compiled and tested under qemu-user,
# then their packages.
arm_stage() { # Debian architecture, target, qemu
    local architecture=$1 triple=$2 qemu=$3 tool preset
    if tool=$(missing "$triple-g++"); [ -n "$tool" ]; then
        skip "$architecture" "$tool (g++-$triple)"
        return
    elif tool=$(missing "$qemu"); [ -n "$tool" ]; then
        skip "$architecture" "$tool (qemu-user)"
        return
    fi
    for preset in "$architecture" "portable-$architecture"; do
        configure "$preset" --preset "$preset"
        cmake --build --preset "$preset" -j "$jobs"
        ctest --preset "$preset" -j "$jobs"
    done
    if tool=$(missing dpkg-deb lintian hardening-check readelf gzip tar file); [ -n "$tool" ]; then
        skip "$architecture packages" "$tool"
    else
        bash tests/packages.sh "$architecture"
    fi
}

stage "arm64: cross-built, tested under qemu-aarch64, packed"
arm_stage arm64 aarch64-linux-gnu qemu-aarch64

stage "armhf: cross-built, tested under qemu-arm, packed"
arm_stage armhf arm-linux-gnueabihf qemu-arm

stage "RPM for x86_64 and, where arm64 was built, aarch64"
if tool=$(missing rpmbuild rpmlint rpm2cpio cpio bzip2 readelf dpkg-deb); [ -n "$tool" ]; then
    skip "RPM" "$tool"
else
    bash tests/packages.sh rpm
fi

stage "install tree, Debian package and tarballs"
if tool=$(missing dpkg-deb dpkg-shlibdeps lintian hardening-check ar gzip tar file); [ -n "$tool" ]; then
    skip "packages" "$tool"
else
    bash tests/packages.sh
fi

stage "Windows build, tested under Wine"
wine_loader=$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null || true)
if tool=$(missing x86_64-w64-mingw32-g++-posix); [ -n "$tool" ]; then
    skip "Windows" "$tool (g++-mingw-w64-x86-64)"
elif tool=$(missing wixl msibuild msiinfo); [ -n "$tool" ]; then
    skip "Windows" "$tool (wixl, msitools)"
elif [ -z "$wine_loader" ]; then
    skip "Windows" "wine64"
else
    configure Windows --preset windows
    cmake --build --preset windows -j "$jobs"
    ctest --preset windows -j "$jobs"
    rm -f build-windows/pimadd-*.zip build-windows/pimadd-*.msi
    cpack --preset windows >/dev/null
    ls build-windows/pimadd-*-win64.msi
    python3 - build-windows/pimadd-*-win64.zip <<'CHECK'
import sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
names = sorted(archive.namelist())
if names != ["LICENSE.txt", "README.txt", "pimadd.exe"]:
    sys.exit(f"{sys.argv[1]} holds {names}: pimadd.exe, LICENSE.txt and README.txt at its top")
for text in ["LICENSE.txt", "README.txt"]:
    data = archive.read(text)
    if not data.startswith(b"\xef\xbb\xbf") or data.count(b"\n") != data.count(b"\r\n"):
        sys.exit(f"{text} must begin with a byte order mark and end each line with CR LF")
    data.decode("utf-8")
print(sys.argv[1], "holds", names)
CHECK
    # Built twice more, from copies of the sources at other paths, the zip and the
    # MSI are the same to the byte.
    export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
    for copy in build-windows/again-a build-windows/again-bb; do
        rm -rf "$copy" && mkdir -p "$copy/sources"
        tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$copy/sources"
        cmake -S "$copy/sources" -B "$copy/build" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" >/dev/null
        cmake --build "$copy/build" -j "$jobs" >/dev/null
        (cd "$copy/build" && cpack -G "ZIP;External" >/dev/null)
    done
    cmp build-windows/again-{a,bb}/build/pimadd-*-win64.zip
    cmp build-windows/again-{a,bb}/build/pimadd-*-win64.msi
    echo "the zip and the MSI are the same from each build (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
fi

stage "static analysis: clang-format, clang-tidy, cppcheck"
if tool=$(missing clang-format clang-tidy cppcheck); [ -n "$tool" ]; then
    skip "static analysis" "$tool"
else
    clang-format --dry-run --Werror src/*.h src/*.cpp tests/unit/* tests/fuzz/*.cpp
    # The Windows sources need Windows' headers: the Windows build compiles them
    # with every warning as an error.
    posix_sources=$(ls src/*.cpp | grep -v '_windows\.cpp$')
    # shellcheck disable=SC2086
    { clang-tidy --quiet -p build $posix_sources 2>&1; } | { grep -v "warnings generated" || true; }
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
    echo "skipped: ${skipped[*]}"
    [ "${CI:-}" = true ] && { echo "CI runs every check: install what is missing"; exit 1; }
fi
echo "all checks passed"
