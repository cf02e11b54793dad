#!/bin/sh
# The dialogue as the shell script a user would otherwise write: one answer a line.
printf 'Output filename to append to:'
read -r list || exit 4
printf '\nPIM Name:'
read -r name || exit 4
printf '\nDirectory (under korvel\\players):'
read -r directory || exit 4
printf "\nSkin File (e.g. 'crakhorb'):"
read -r skin || exit 4
printf '#*\n%s\n%s\n%s\n' "$name" "$directory" "$skin" >>"$list"
