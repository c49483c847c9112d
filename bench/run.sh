#!/usr/bin/env bash
# Runs every benchmark: the C++ benchmark programs built into BUILD/bench/, then the
# script programs in bench/lang/ as whole processes, ours against Lua 5.4, alternately,
# printing median wall times and the ratio ours/Lua (LuaJIT's interpreter for reference).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-bench}" && pwd)
runs=${FW_BENCH_RUNS:-5}

for prog in "$build"/bench/bench_*; do
    [ -x "$prog" ] || continue
    echo "== $(basename "$prog")"
    (cd "$here/../data" && "$prog")
done

cli="$build/fernwick-cli"
if [ ! -x "$cli" ]; then
    echo "fernwick-cli not built; skipping the language benchmarks"
    exit 0
fi

# Prints the wall time of one run of a command in milliseconds, or "failed" when the
# command fails, so that a broken program never shows up as a fast one.
time_ms() {
    local t0 t1
    t0=$(date +%s%N)
    if ! "$@" > /dev/null 2>&1; then
        echo failed
        return
    fi
    t1=$(date +%s%N)
    echo $(( (t1 - t0) / 1000000 ))
}

median() { sort -n | awk '/failed/ {f = 1} {a[NR] = $1} END {print (f ? "failed" : a[int((NR + 1) / 2)])}'; }

have_luajit=0
command -v luajit > /dev/null && have_luajit=1

printf '\n%-10s %10s %10s %8s %14s\n' program "ours ms" "lua5.4 ms" ratio "luajit -joff"
for script in "$here"/lang/*.script; do
    name=$(basename "$script" .script)
    lua="$here/lang/$name.lua"
    jitlua="$here/lang/$name.jit.lua"   # a LuaJIT variant where Lua 5.4 syntax differs
    [ -f "$jitlua" ] || jitlua=$lua
    ours=() theirs=() jit=()
    for ((r = 0; r < runs; r++)); do
        ours+=("$(time_ms "$cli" "$script")")
        theirs+=("$(time_ms lua5.4 "$lua")")
        if [ $have_luajit = 1 ]; then jit+=("$(time_ms luajit -joff "$jitlua")"); fi
    done
    o=$(printf '%s\n' "${ours[@]}" | median)
    l=$(printf '%s\n' "${theirs[@]}" | median)
    j="-"
    if [ $have_luajit = 1 ]; then j=$(printf '%s\n' "${jit[@]}" | median); fi
    ratio=$(awk -v o="$o" -v l="$l" 'BEGIN { if (o == "failed" || l == "failed" || l == 0) print "-"; else printf "%.2f", o / l }')
    printf '%-10s %10s %10s %8s %14s\n' "$name" "$o" "$l" "$ratio" "$j"
done
