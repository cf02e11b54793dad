#!/usr/bin/env bash
# The MSI under Wine, in a prefix of its own, used as an administrator would use
# it: installed silently, the tool run from PATH in a new cmd, upgraded to the
# next patch version, a downgrade refused, uninstalled; the files, the system
# PATH and the Uninstall entry are checked after each step. The packages are made
# here by the build's own packaging script: this version's, and the next patch
# version's of the same files.
#
# Usage: msi_test.sh CPACK BUILD_DIR WORK_DIR WINE WINESERVER MSIINFO VERSION
set -euo pipefail
export LC_ALL=C

cpack=$1 build=$2 work=$3 wine=$4 wineserver=$5 msiinfo=$6 old=$7
new=${old%.*}.$((${old##*.} + 1))

environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
folder_on_path='C:\Program Files\pimadd\'

rm -rf "$work"
mkdir -p "$work/prefix" "$work/elsewhere"
export WINEPREFIX=$work/prefix WINEDEBUG=-all
folder=$WINEPREFIX/drive_c/Program\ Files/pimadd

expect() { # what, expected, actual
    [ "$2" = "$3" ] || {
        printf '%s: expected "%s", got "%s"\n' "$1" "$2" "$3"
        exit 1
    }
}

# Where it fails, a command's own output says why.
quietly() { # log, command...
    local log=$1
    shift
    "$@" >"$log" 2>&1 || {
        cat "$log"
        return 1
    }
}

# Makes pimadd-VERSION-win64.msi in the folder named after the version.
pack() { # version
    quietly "$work/pack-$1.log" "$cpack" --config "$build/CPackConfig.cmake" -G External \
        -R "$1" -D CPACK_PACKAGE_FILE_NAME="pimadd-$1-win64" -B "$work/$1"
}
msi() { echo "$work/$1/pimadd-$1-win64.msi"; }
staged() { echo "$work/$1/_CPack_Packages/win64/External/pimadd-$1-win64"; }
product_code() { "$msiinfo" export "$(msi "$1")" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }

msiexec() { # action, version
    "$wine" msiexec "$1" "$(msi "$2")" /qn
}

value() { # key, name
    "$wine" reg query "$1" /v "$2" | tr -d '\r' | sed -n "s/^    $2    REG_[A-Z_]*    //p"
}

# Wine's msiexec leaves the separator of a part it takes out of PATH; Windows
# takes both. The comparisons leave out empty parts, for Wine.
without_empty_parts() { sed -e 's/;;*/;/g' -e 's/^;//' -e 's/;$//' <<<"$1"; }

entries_named_pimadd() {
    "$wine" reg query "$uninstall" /s | tr -d '\r' | grep -c '^    DisplayName    REG_SZ    pimadd$' || true
}

installed_is() { # version
    local entry="$uninstall\\$(product_code "$1")" file
    expect "the Uninstall entry's name" pimadd "$(value "$entry" DisplayName)"
    expect "its version" "$1" "$(value "$entry" DisplayVersion)"
    expect "its publisher" "the pimadd developers" "$(value "$entry" Publisher)"
    expect "its install location" "$folder_on_path" "$(value "$entry" InstallLocation)"
    expect "entries named pimadd" 1 "$(entries_named_pimadd)"
    expect "the files installed" "LICENSE.txt README.txt pimadd.exe" "$(cd "$folder" && echo *)"
    for file in pimadd.exe README.txt LICENSE.txt; do
        cmp "$(staged "$1")/$file" "$folder/$file"
    done
    expect "PATH" "$(without_empty_parts "$path_before");$folder_on_path" \
        "$(without_empty_parts "$(value "$environment" PATH)")"
}

not_registered() { # version
    ! "$wine" reg query "$uninstall\\$(product_code "$1")" >/dev/null 2>&1 || {
        echo "the Uninstall entry of $1 is still there"
        exit 1
    }
}

pack "$old"
pack "$new"

# Wine's msiexec takes the part out of PATH at uninstall whether or not the name
# asks for it ("-"), so the flags are read from the table: a system variable
# ("*"), set at install ("="), taken out at uninstall.
expect "the PATH entry" $'=-*PATH\t[~];[INSTALLDIR]' \
    "$("$msiinfo" export "$(msi "$old")" Environment | tr -d '\r' | sed -n 's/^PATH\t//p' | cut -f1,2)"

# A server of the prefix's own, kept running for the whole test.
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
quietly "$work/wineboot.log" "$wine" wineboot --init
path_before=$(value "$environment" PATH)
[ -n "$path_before" ]

echo "installing $old"
msiexec /i "$old"
expect "PATH after the install" "$path_before;$folder_on_path" "$(value "$environment" PATH)"
installed_is "$old"

echo "running pimadd from PATH in a new cmd, in another folder"
(cd "$work/elsewhere" &&
    printf 'list.txt Crakhorb crak crakhorb\r\n' | "$wine" cmd /c pimadd >"$work/dialogue.txt")
printf '#*\nCrakhorb\ncrak\ncrakhorb\n' | cmp - "$work/elsewhere/list.txt"

# Wine 8's cmd stops searching PATH at an empty part, which Wine's msiexec leaves
# from here on: the tool is run from PATH after the first install alone.
echo "upgrading to $new"
msiexec /i "$new"
not_registered "$old"
installed_is "$new"

echo "refusing $old over $new"
status=0
msiexec /i "$old" || status=$?
# 1603, ERROR_INSTALL_FAILURE, of which a Unix exit status keeps the low byte.
expect "the downgrade's exit status" $((1603 % 256)) "$status"
not_registered "$old"
installed_is "$new"

echo "uninstalling $new"
msiexec /x "$new"
not_registered "$new"
expect "entries named pimadd" 0 "$(entries_named_pimadd)"
[ ! -e "$folder" ] || {
    echo "the folder is still there: $(ls -A "$folder")"
    exit 1
}
expect "PATH after the uninstall" "$(without_empty_parts "$path_before")" \
    "$(without_empty_parts "$(value "$environment" PATH)")"
echo "the MSI installs, upgrades, refuses a downgrade and uninstalls"
