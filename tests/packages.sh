#!/usr/bin/env bash
# Checks what users install: the install tree, the Debian package and the tarball
# of the release build in build/, and the portable tarball in build-portable/, as
# a packager and a user meet them; then that packages built again, from other
# folders and under another umask, are the same to the byte. Run by check.sh after
# the release and portable builds.
set -euo pipefail
trap 'echo "packages.sh: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(pimadd VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "packages.sh: $*" >&2
    exit 1
}

# The file lists of a package, one path a line.
deb_files() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./||'; }
tar_files() { tar -tzf "$1" | sed 's|^[^/]*/||'; }

# Asserts that a list of paths (standard input) holds each path named.
holds() { # what, path...
    local what=$1 listing
    shift
    listing=$(cat)
    for path in "$@"; do
        grep -qx "$path" <<<"$listing" || fail "$what lacks $path; it holds: $listing"
    done
}

# Runs the executable on a dialogue in a fresh folder and checks the entry.
appends_an_entry() { # executable
    local folder
    folder=$(mktemp -d -p "$work")
    (cd "$folder" && printf 'list.txt Name dir skin\n' | "$1" >/dev/null)
    [ "$(cat "$folder/list.txt")" = "$(printf '#*\nName\ndir\nskin')" ] ||
        fail "$1 did not append the entry"
}

echo "-- install tree"
cmake --install build --prefix "$work/install" >/dev/null
(cd "$work/install" && find . -type f | sed 's|^\./||') |
    holds "the install tree" bin/pimadd share/man/man1/pimadd.1.gz \
        share/doc/pimadd/LICENSE share/doc/pimadd/README.md.gz share/doc/pimadd/changelog.gz
appends_an_entry "$work/install/bin/pimadd"

echo "-- Debian package"
rm -f build/pimadd_*.deb build/pimadd-*.tar.gz
(cd build && cpack -G DEB >/dev/null && cpack -G TGZ >/dev/null)
deb=build/pimadd_${version}_amd64.deb
deb_files "$deb" | holds "$deb" usr/bin/pimadd usr/share/man/man1/pimadd.1.gz \
    usr/share/doc/pimadd/copyright usr/share/doc/pimadd/changelog.gz \
    usr/share/doc/pimadd/README.md.gz
dpkg-deb -f "$deb" Depends | grep -q '^libc6 ' || fail "$deb must depend on the C library"
dpkg-deb -x "$deb" "$work/deb"
zcat "$work/deb/usr/share/man/man1/pimadd.1.gz" | head -n 1 | grep -q "\"pimadd $version\"" ||
    fail "the man page's .TH line does not carry version $version"
[ "$(zcat "$work/deb/usr/share/doc/pimadd/changelog.gz" | sed -n '1s/^pimadd (\([^)]*\)).*/\1/p')" \
    = "$version" ] || fail "the changelog's latest entry is not for version $version"
appends_an_entry "$work/deb/usr/bin/pimadd"
hardening-check --nobindnow --nocfprotection "$work/deb/usr/bin/pimadd"
# Lintian's errors and warnings fail the check; its notes are shown.
tags=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb") ||
    fail "lintian finds fault with $deb: $tags"
echo "lintian: no errors or warnings${tags:+; notes: $tags}"

echo "-- tarball"
tarball=build/pimadd-$version-Linux.tar.gz
tar_files "$tarball" | holds "$tarball" bin/pimadd share/man/man1/pimadd.1.gz \
    share/doc/pimadd/LICENSE
tar_files "$tarball" | grep -q copyright && fail "Debian's copyright file belongs to the .deb alone"

echo "-- portable tarball"
portable=build-portable/pimadd-$version-Linux-x86_64.tar.gz
tar_files "$portable" | holds "$portable" bin/pimadd share/man/man1/pimadd.1.gz \
    share/doc/pimadd/LICENSE
mkdir "$work/portable"
tar -xzf "$portable" -C "$work/portable" --strip-components=1
kind=$(file -b "$work/portable/bin/pimadd")
echo "its bin/pimadd: $kind"
grep -q 'static-pie linked' <<<"$kind" && ! grep -q interpreter <<<"$kind" ||
    fail "the portable executable must be a static PIE, with no program interpreter"
appends_an_entry "$work/portable/bin/pimadd"

echo "-- built as Debian's tooling builds it: build type None, the builder's flags"
# With every hardening feature asked for, immediate binding among them: the
# builder's flags must reach the executable, and nothing of the build's may
# break them.
(
    flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
    export CXXFLAGS="$(flags CXXFLAGS) $(flags CPPFLAGS)" LDFLAGS=$(flags LDFLAGS)
    cmake -S . -B "$work/debian-flags" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
        -DPIMADD_WERROR=ON >/dev/null
    cmake --build "$work/debian-flags" >/dev/null
)
hardening-check --nocfprotection "$work/debian-flags/pimadd"
appends_an_entry "$work/debian-flags/pimadd"

echo "-- the same packages from other folders and another umask"
# Each build has its own copy of the sources, at a path of another length.
build_packages() { # folder, umask
    local folder=$work/$1
    mkdir -p "$folder/sources-$1"
    (
        umask "$2"
        tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$folder/sources-$1"
        cmake -S "$folder/sources-$1" -B "$folder/build" -DBUILD_TESTING=OFF >/dev/null
        cmake --build "$folder/build" >/dev/null
        (cd "$folder/build" && cpack -G DEB >/dev/null && cpack -G TGZ >/dev/null)
        cmake -S "$folder/sources-$1" -B "$folder/portable" -DBUILD_TESTING=OFF \
            -DPIMADD_STATIC_PIE=ON >/dev/null
        cmake --build "$folder/portable" >/dev/null
        (cd "$folder/portable" && cpack -G TGZ >/dev/null)
    )
}
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
builds=()
build_packages first 022 & builds+=($!)
build_packages second-one 022 & builds+=($!)
build_packages third 002 & builds+=($!)
for build in "${builds[@]}"; do
    wait "$build"
done
packages=(build/"pimadd_${version}_amd64.deb" build/"pimadd-$version-Linux.tar.gz"
    portable/"pimadd-$version-Linux-x86_64.tar.gz")
for package in "${packages[@]}"; do
    cmp "$work/first/$package" "$work/second-one/$package"
done
for package in "${packages[@]:1}"; do
    cmp "$work/first/$package" "$work/third/$package"
done
# The .deb's own container takes the umask into its members' modes, which dpkg
# ignores: what it holds must be the same.
for member in debian-binary control.tar.gz data.tar.gz; do
    cmp <(ar p "$work/first/build/pimadd_${version}_amd64.deb" "$member") \
        <(ar p "$work/third/build/pimadd_${version}_amd64.deb" "$member")
done
echo "the .deb and both tarballs are the same from each build (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
