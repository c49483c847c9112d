#!/usr/bin/env bash
# Runs every benchmark program built into BUILD/bench/ (default build-bench), in data/:
# the modeller and export benchmarks, the compile times, and the script machine against
# Lua 5.4 and LuaJIT's interpreter as whole processes (bench_lang, from bench/lang/).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-bench}" && pwd)

for prog in "$build"/bench/bench_*; do
    [ -x "$prog" ] || continue
    echo "== $(basename "$prog")"
    (cd "$here/../data" && "$prog")
done
