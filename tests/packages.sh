#!/usr/bin/env bash
# Checks what users install, as a packager and a user meet it; then that the
# packages built again, from other folders (and under another umask), are the
# same to the byte. Run by check.sh after the builds it checks:
#
#   packages.sh          the install tree, the .deb and the tarball of the release
#                        build in build/, and the portable tarball in build-portable/
#   packages.sh arm64    the .deb of the arm64 preset and the portable tarball of
#   packages.sh armhf    portable-ARCH, their executables run under qemu-user
#   packages.sh rpm      the RPM of build/ and, where it was built, of build-arm64/
set -euo pipefail
trap 'echo "packages.sh: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
cd "$(dirname "$0")/.."

mode=${1:-native}
version=$(sed -n 's/^project(pimadd VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

fail() {
    echo "packages.sh: $*" >&2
    exit 1
}

# A check that cannot run here says why; CI runs every check.
skip() { # what, why
    echo "SKIPPED: $1 ($2)"
    [ "${CI:-}" != true ] || fail "CI runs every check: $2"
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

# Runs the executable (under the command given, for another processor) on a
# dialogue in a fresh folder and checks the entry.
appends_an_entry() { # executable, emulator...
    local folder
    folder=$(mktemp -d -p "$work")
    (cd "$folder" && printf 'list.txt Name dir skin\n' | "${@:2}" "$1" >/dev/null)
    [ "$(cat "$folder/list.txt")" = "$(printf '#*\nName\ndir\nskin')" ] ||
        fail "$1 did not append the entry"
}

# The newest version of the C library that the executable's symbols ask for:
# the dynamic loader refuses to start it with an older one.
libc_floor() { # executable
    readelf -W --dyn-syms "$1" | grep -o '@GLIBC_[0-9.]*' | sed 's/^@GLIBC_//' | sort -uV | tail -n 1
}

# The .deb's fields and files, its executable run, and lintian's verdict.
check_deb() { # .deb, Debian architecture, emulator...
    local deb=$1 architecture=$2 unpacked floor tags
    shift 2
    deb_files "$deb" | holds "$deb" usr/bin/pimadd usr/share/man/man1/pimadd.1.gz \
        usr/share/doc/pimadd/copyright usr/share/doc/pimadd/changelog.gz \
        usr/share/doc/pimadd/README.md.gz
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$architecture" ] ||
        fail "$deb is for $(dpkg-deb -f "$deb" Architecture), not $architecture"
    unpacked=$(mktemp -d -p "$work")
    dpkg-deb -x "$deb" "$unpacked"
    floor=$(libc_floor "$unpacked/usr/bin/pimadd")
    [ "$(dpkg-deb -f "$deb" Depends)" = "libc6 (>= $floor)" ] ||
        fail "$deb depends on '$(dpkg-deb -f "$deb" Depends)'; its executable needs glibc $floor"
    echo "$deb: Architecture: $architecture, Depends: libc6 (>= $floor)"
    zcat "$unpacked/usr/share/man/man1/pimadd.1.gz" | head -n 1 | grep -q "\"pimadd $version\"" ||
        fail "the man page's .TH line does not carry version $version"
    [ "$(zcat "$unpacked/usr/share/doc/pimadd/changelog.gz" | sed -n '1s/^pimadd (\([^)]*\)).*/\1/p')" \
        = "$version" ] || fail "the changelog's latest entry is not for version $version"
    appends_an_entry "$unpacked/usr/bin/pimadd" "$@"
    hardening-check --nobindnow --nocfprotection "$unpacked/usr/bin/pimadd"
    # Lintian's errors and warnings fail the check; its notes are shown.
    tags=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb") ||
        fail "lintian finds fault with $deb: $tags"
    echo "lintian: no errors or warnings${tags:+; notes: $tags}"
}

# The portable tarball's files, and its executable: linked as said, with no
# program interpreter, run here and in an empty root.
check_portable() { # tarball, what file(1) calls its linking, static qemu, emulator...
    local portable=$1 linking=$2 static_qemu=$3 unpacked kind
    shift 3
    tar_files "$portable" | holds "$portable" bin/pimadd share/man/man1/pimadd.1.gz \
        share/doc/pimadd/LICENSE
    unpacked=$(mktemp -d -p "$work")
    tar -xzf "$portable" -C "$unpacked" --strip-components=1
    kind=$(file -b "$unpacked/bin/pimadd")
    echo "its bin/pimadd: $kind"
    grep -q "$linking" <<<"$kind" && ! grep -q interpreter <<<"$kind" ||
        fail "the portable executable must be $linking, with no program interpreter"
    appends_an_entry "$unpacked/bin/pimadd" "$@"
    runs_in_an_empty_root "$unpacked/bin/pimadd" "$static_qemu" "$portable's bin/pimadd"
}

# The portable promise: the executable runs in a root that holds nothing but
# itself (and, for another processor, qemu-user's static build beside it): no
# C library, no /etc, no /dev, no /proc. It appends its entry, reports a list
# it cannot open, and leaves nothing else behind.
runs_in_an_empty_root() { # executable, static qemu (none for this machine's processor), its name
    local root status reason run=(/pimadd) present="list.txt pimadd" name=$3
    if ! reason=$(chroot / true 2>&1); then
        skip "the empty-root run of $name" "chroot is not allowed here: $reason"
        return
    fi
    root=$(mktemp -d -p "$work")
    cp "$1" "$root/pimadd"
    if [ -n "${2:-}" ]; then
        command -v "$2" >/dev/null ||
            { skip "the empty-root run of $name" "$2 not installed (qemu-user-static)"; return; }
        cp "$(command -v "$2")" "$root/qemu"
        run=(/qemu /pimadd)
        present="list.txt pimadd qemu"
    fi
    status=0
    printf 'list.txt Name dir skin\n' | chroot "$root" "${run[@]}" >"$work/out" 2>"$work/err" ||
        status=$?
    [ "$status" = 0 ] || fail "in an empty root, $name ended with status $status: $(cat "$work/err")"
    cmp "$work/out" <(printf '%s\n%s\n%s\n%s' 'Output filename to append to:' 'PIM Name:' \
        'Directory (under korvel\players):' "Skin File (e.g. 'crakhorb'):") ||
        fail "in an empty root, $name asked otherwise: $(cat "$work/out")"
    cmp "$root/list.txt" <(printf '#*\nName\ndir\nskin\n') || fail "$name appended otherwise"
    status=0
    printf 'missing/list.txt Name dir skin\n' | chroot "$root" "${run[@]}" >"$work/out" 2>>"$work/err" ||
        status=$?
    [ "$status" = 6 ] || fail "a list in a missing folder ended $name with status $status, not 6"
    cmp "$work/out" <(printf 'Output filename to append to:\nCannot open the list file: %s\n' \
        'No such file or directory') || fail "$name reported otherwise: $(cat "$work/out")"
    [ ! -s "$work/err" ] || fail "$name wrote to standard error: $(cat "$work/err")"
    [ "$(ls -A "$root" | tr '\n' ' ')" = "$present " ] ||
        fail "in an empty root, $name left: $(ls -A "$root")"
    cmp "$root/list.txt" <(printf '#*\nName\ndir\nskin\n') || fail "$name changed the list"
    echo "in an empty root, $name appends its entry and reports a list it cannot open"
}

# A copy of the sources at a path of its own, for a build that must give the same
# packages as another.
copy_sources() { # folder
    mkdir -p "$1"
    tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$1"
}

# Builds the packages twice more at once, each time in a copy of the sources at
# a path of its own, where the function given builds them; each package named
# (a path in the sources) must come out the same to the byte.
same_from_two_copies() { # build function, package...
    local build=$1 copy builds=() pid
    shift
    for copy in first second-one; do
        (
            copy_sources "$work/$copy/sources"
            cd "$work/$copy/sources"
            "$build"
        ) &
        builds+=($!)
    done
    for pid in "${builds[@]}"; do
        wait "$pid"
    done
    for package in "$@"; do
        cmp "$work/first/sources/$package" "$work/second-one/sources/$package"
    done
}

native() {
    echo "-- install tree"
    cmake --install build --prefix "$work/install" >/dev/null
    (cd "$work/install" && find . -type f | sed 's|^\./||') |
        holds "the install tree" bin/pimadd share/man/man1/pimadd.1.gz \
            share/doc/pimadd/LICENSE share/doc/pimadd/README.md.gz share/doc/pimadd/changelog.gz
    appends_an_entry "$work/install/bin/pimadd"

    echo "-- Debian package"
    rm -f build/pimadd_*.deb build/pimadd-*.tar.gz
    (cd build && cpack -G DEB >/dev/null && cpack -G TGZ >/dev/null)
    # Here dpkg-shlibdeps gives the C library's version: the same as the
    # executable's symbols ask for, which is how the cross builds name theirs.
    check_deb "build/pimadd_${version}_amd64.deb" amd64

    echo "-- tarball"
    tarball=build/pimadd-$version-Linux.tar.gz
    tar_files "$tarball" | holds "$tarball" bin/pimadd share/man/man1/pimadd.1.gz \
        share/doc/pimadd/LICENSE
    tar_files "$tarball" | grep -q copyright && fail "Debian's copyright file belongs to the .deb alone"

    echo "-- portable tarball"
    check_portable "build-portable/pimadd-$version-Linux-x86_64.tar.gz" 'static-pie linked' ""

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
    build_packages() { # folder, umask
        local folder=$work/$1
        (
            umask "$2"
            copy_sources "$folder/sources-$1"
            cmake -S "$folder/sources-$1" -B "$folder/build" -DBUILD_TESTING=OFF >/dev/null
            cmake --build "$folder/build" >/dev/null
            (cd "$folder/build" && cpack -G DEB >/dev/null && cpack -G TGZ >/dev/null)
            cmake -S "$folder/sources-$1" -B "$folder/portable" -DBUILD_TESTING=OFF \
                -DPIMADD_STATIC_PIE=ON >/dev/null
            cmake --build "$folder/portable" >/dev/null
            (cd "$folder/portable" && cpack -G TGZ >/dev/null)
        )
    }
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
}

# The packages of an ARM preset and its portable one, each executable run under
# qemu-user with the target's C library.
arm() { # Debian architecture, processor as uname -m names it, target, qemu, file(1)'s linking
    local architecture=$1 machine=$2 triple=$3 qemu=$4 linking=$5
    local emulator=("$qemu" -L "/usr/$triple")

    echo "-- Debian package for $architecture"
    rm -f "build-$architecture"/pimadd_*.deb "build-portable-$architecture"/pimadd-*.tar.gz
    cpack --preset "$architecture" >/dev/null
    check_deb "build-$architecture/pimadd_${version}_$architecture.deb" "$architecture" "${emulator[@]}"

    echo "-- portable tarball for $machine"
    cpack --preset "portable-$architecture" >/dev/null
    check_portable "build-portable-$architecture/pimadd-$version-Linux-$machine.tar.gz" "$linking" \
        "$qemu-static" "${emulator[@]}"

    echo "-- the same packages from other folders"
    arm_packages() {
        local preset
        for preset in "$architecture" "portable-$architecture"; do
            cmake --preset "$preset" -DBUILD_TESTING=OFF >/dev/null
            cmake --build --preset "$preset" >/dev/null
            cpack --preset "$preset" >/dev/null
        done
    }
    same_from_two_copies arm_packages "build-$architecture/pimadd_${version}_$architecture.deb" \
        "build-portable-$architecture/pimadd-$version-Linux-$machine.tar.gz"
    echo "the .deb and the portable tarball are the same from each build (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
}

# The RPM's fields, files and requirements, its executable run, and rpmlint's
# verdict.
check_rpm() { # .rpm, processor, emulator...
    local rpm=$1 machine=$2 unpacked floor fields requirements findings
    shift 2
    fields=$(rpm -qp --qf '%{ARCH}|%{LICENSE}|%{PACKAGER}|%{SUMMARY}|%{DESCRIPTION}' "$rpm")
    echo "$rpm: $fields" | head -n 1
    [ "$fields" = "$machine|MIT|$maintainer|Append one PIM entry to a PIM list|$(
        dpkg-deb -f "build/pimadd_${version}_amd64.deb" Description | tail -n +2 | sed 's/^ //')" ] ||
        fail "$rpm has other fields than its architecture, MIT, the maintainer, the summary and description: $fields"
    echo "files: $(rpm -qpl "$rpm" | tr '\n' ' ')"
    rpm -qpl "$rpm" | holds "$rpm" /usr/bin/pimadd /usr/share/man/man1/pimadd.1.bz2 \
        /usr/share/doc/pimadd/LICENSE /usr/share/doc/pimadd/README.md.gz \
        /usr/share/doc/pimadd/changelog.gz
    for folder in /usr /usr/bin /usr/lib /usr/share /usr/share/doc /usr/share/man \
        /usr/share/man/man1; do
        ! rpm -qpl "$rpm" | grep -qx "$folder" || fail "$rpm owns the system's $folder"
    done
    [ "$(rpm -qp --licensefiles "$rpm")" = /usr/share/doc/pimadd/LICENSE ] ||
        fail "$rpm marks other files than the licence as its licence: $(rpm -qp --licensefiles "$rpm")"

    unpacked=$(mktemp -d -p "$work")
    rpm2cpio "$rpm" | (cd "$unpacked" && cpio -idm --quiet)
    # Nothing but the C library and its loader, at the version the executable needs.
    floor=$(libc_floor "$unpacked/usr/bin/pimadd")
    requirements=$(rpm -qpR "$rpm")
    echo "requires: $(echo $requirements)"
    grep -qx "libc.so.6(GLIBC_$floor)(64bit)" <<<"$requirements" ||
        fail "$rpm does not require glibc $floor, which its executable needs"
    ! grep -vE '^(libc\.so\.6|ld-linux-[a-z0-9-]+\.so\.1)\(|^rtld\(GNU_HASH\)$|^rpmlib\(' \
        <<<"$requirements" || fail "$rpm requires more than the C library"
    bzcat "$unpacked/usr/share/man/man1/pimadd.1.bz2" | head -n 1 | grep -q "\"pimadd $version\"" ||
        fail "the RPM's man page does not carry version $version"
    appends_an_entry "$unpacked/usr/bin/pimadd" "$@"

    # Debian's rpmlint needs to be told two things (tests/rpmlint.toml). The
    # package is not signed: that is for whoever distributes it. The project
    # has no address of its own to give as the URL.
    findings=$(rpmlint -c tests/rpmlint.toml "$rpm" 2>&1 | grep -E ': [EW]: ' |
        grep -vE ': (E: no-signature|W: no-url-tag)$' || true)
    [ -z "$findings" ] || fail "rpmlint finds fault with $rpm: $findings"
    echo "rpmlint: no errors or warnings but no-signature and no-url-tag"
}

rpms() {
    local arm64=no packages=("build/pimadd-$version-1.x86_64.rpm")
    maintainer=$(sed -n 's/^PIMADD_MAINTAINER:STRING=//p' build/CMakeCache.txt)
    [ -d build-arm64 ] && arm64=yes

    echo "-- RPM for x86_64"
    rm -f build/pimadd-*.rpm build-arm64/pimadd-*.rpm
    [ -f "build/pimadd_${version}_amd64.deb" ] || (cd build && cpack -G DEB >/dev/null)
    (cd build && cpack -G RPM >/dev/null)
    check_rpm "build/pimadd-$version-1.x86_64.rpm" x86_64
    if [ $arm64 = yes ]; then
        echo "-- RPM for aarch64"
        (cd build-arm64 && cpack -G RPM >/dev/null)
        check_rpm "build-arm64/pimadd-$version-1.aarch64.rpm" aarch64 \
            qemu-aarch64 -L /usr/aarch64-linux-gnu
        packages+=("build-arm64/pimadd-$version-1.aarch64.rpm")
    fi

    echo "-- the same RPMs from other folders"
    rpm_packages() {
        cmake -S . -B build -DBUILD_TESTING=OFF >/dev/null
        cmake --build build >/dev/null
        (cd build && cpack -G RPM >/dev/null)
        if [ $arm64 = yes ]; then
            cmake --preset arm64 -DBUILD_TESTING=OFF >/dev/null
            cmake --build --preset arm64 >/dev/null
            (cd build-arm64 && cpack -G RPM >/dev/null)
        fi
    }
    same_from_two_copies rpm_packages "${packages[@]}"
    echo "the RPMs are the same from each build (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
}

case $mode in
native) native ;;
arm64) arm arm64 aarch64 aarch64-linux-gnu qemu-aarch64 'static-pie linked' ;;
armhf) arm armhf armv7l arm-linux-gnueabihf qemu-arm 'statically linked' ;;
rpm) rpms ;;
*) fail "no such set of packages: $mode (native, arm64, armhf or rpm)" ;;
esac
