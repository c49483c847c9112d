#!/usr/bin/env bash
# Runs every benchmark program built into BUILD/bench/ (default build-bench), in data/:
# the modeller and export benchmarks, the compile times, and the script machine against
# Lua 5.4 and LuaJIT's interpreter as whole processes (bench_lang, from bench/lang/).
# Every program runs whatever the one before it found; a missed goal is a verdict in the
# closing table, and the exit status is not 0 only when a program could not run.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-bench}" && pwd)
log=$(mktemp)
out=$(mktemp)
trap 'rm -f "$log" "$out"' EXIT

failed=0
for prog in "$build"/bench/bench_*; do
    [ -x "$prog" ] || continue
    name=$(basename "$prog")
    echo "== $name"
    (cd "$here/../data" && "$prog") 2>&1 | tee "$out"
    status=${PIPESTATUS[0]}
    sed -nE "s/^ *(.*[^ ]) +([-0-9.]+) \(goal (at most|at least) ([0-9.]+)\) (ok|MISSED)$/$name\t\1\t\2\t\3 \4\t\5/p" \
        "$out" >> "$log"
    if [ "$status" -ne 0 ]; then
        printf '%s\t(the program)\t-\t-\tFAILED (exit %s)\n' "$name" "$status" >> "$log"
        failed=1
    fi
done

echo
echo "== verdicts"
awk -F'\t' '{ printf "%-16s %-52s %10s  %-16s %s\n", $1, $2, $3, $4, $5 }' "$log"
missed=$(grep -c -E $'\t(MISSED|FAILED)' "$log" || true)
echo "$(grep -c . "$log") goals, $missed missed or failed"
exit "$failed"
