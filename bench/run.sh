#!/usr/bin/env bash
# Measures what one whole run of pimadd costs (start-up, dialogue, exit), as the
# Debian package's dynamically linked executable and as the portable static one,
# beside an empty process (/bin/true), the same dialogue in plain C, and the shell
# script a user would otherwise write; then the same runs with the answers coming
# through a pipe, which the tool reads a byte at a time; then the cost of
# appending to an 8 GiB list against an empty one. Prints Markdown tables. A
# benchmark: it asserts nothing.
#
# BENCH_QUICK=1 takes a few timed runs instead of many, to show that it still works.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in valgrind hyperfine strace /usr/bin/time dash cc python3 truncate awk; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 1; }
done

runs=1000
[ "${BENCH_QUICK:-}" = 1 ] && runs=20

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench --target pimadd >/dev/null
cmake -S . -B build-bench-portable -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DPIMADD_STATIC_PIE=ON >/dev/null
cmake --build build-bench-portable --target pimadd >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/reference" bench/reference.c
printf 'list.txt\nName\ndir\nskin\n' >"$work/answers"

pimadd=$PWD/build-bench/pimadd
declare -A subjects=(
    [/bin/true]=/bin/true
    [pimadd]=$pimadd
    [pimadd, portable]=$PWD/build-bench-portable/pimadd
    [plain C]=$work/reference
    [dash script]="dash $PWD/bench/pimadd.sh"
)
order=(/bin/true pimadd "pimadd, portable" "plain C" "dash script")

# Each measure runs a command in $work with the answers as standard input: the
# file itself, or (feed=pipe) the file through a pipe.
feed=file
with_answers() { # command...
    if [ "$feed" = pipe ]; then
        cat answers | "$@"
    else
        "$@" <answers
    fi
}

instructions() {
    (cd "$work" && with_answers valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" \
        2>&1 >/dev/null | sed -n 's/.*Collected : //p')
}

system_calls() {
    (cd "$work" && with_answers strace -f -c -o calls "$@" >/dev/null &&
        awk '/total$/ {print $4}' calls)
}

peak_memory_kb() {
    (cd "$work" && /usr/bin/time -f %M -o peak "$@" <answers >/dev/null && cat peak)
}

wall_time() { # mean and standard deviation in ms
    (cd "$work" && hyperfine --shell sh --warmup 20 --runs "$runs" --export-json times.json \
        "exec $* <answers >/dev/null" >/dev/null 2>&1 &&
        python3 -c 'import json; r = json.load(open("times.json"))["results"][0]
print("%.3f ± %.3f" % (r["mean"] * 1e3, r["stddev"] * 1e3))')
}

ratio() { awk -v a="$1" -v b="$2" -v digits="$3" 'BEGIN { printf "%.*f", digits, a / b }'; }

# The instructions of every run, first, so that each can be set against plain C.
declare -A counts
count_instructions() {
    local name command
    for name in "${order[@]}"; do
        read -ra command <<<"${subjects[$name]}"
        counts[$name]=$(instructions "${command[@]}")
    done
}

count_instructions
echo "| run | instructions | × /bin/true | × plain C | wall time (ms) | system calls | peak memory (KB) | × /bin/true |"
echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
for name in "${order[@]}"; do
    read -ra command <<<"${subjects[$name]}"
    memory=$(peak_memory_kb "${command[@]}")
    [ "$name" = /bin/true ] && base_memory=$memory
    printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$name" "${counts[$name]}" \
        "$(ratio "${counts[$name]}" "${counts[/bin/true]}" 2)" \
        "$(ratio "${counts[$name]}" "${counts[plain C]}" 3)" "$(wall_time "${command[@]}")" \
        "$(system_calls "${command[@]}")" "$memory" "$(ratio "$memory" "$base_memory" 2)"
done

echo
echo "With the answers through a pipe, which pimadd reads a byte at a time:"
echo
echo "| run | instructions | × /bin/true | × plain C | system calls |"
echo "| --- | ---: | ---: | ---: | ---: |"
feed=pipe
count_instructions
for name in "${order[@]}"; do
    read -ra command <<<"${subjects[$name]}"
    printf '| %s | %s | %s | %s | %s |\n' "$name" "${counts[$name]}" \
        "$(ratio "${counts[$name]}" "${counts[/bin/true]}" 2)" \
        "$(ratio "${counts[$name]}" "${counts[plain C]}" 3)" "$(system_calls "${command[@]}")"
done
feed=file

# The list is never read, sought through or measured: its size must not show.
rm -f "$work/list.txt"
empty=$(instructions "$pimadd")
rm -f "$work/list.txt"
truncate -s 8G "$work/list.txt"
large=$(instructions "$pimadd")
echo
printf 'Appending to an 8 GiB list: %s instructions, against %s for an empty one (%s×).\n' \
    "$large" "$empty" "$(ratio "$large" "$empty" 4)"
