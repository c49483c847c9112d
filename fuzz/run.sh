#!/usr/bin/env bash
# Builds the script compiler's fuzzer into build-fuzz/ and runs it for the given number of
# seconds (default 120) over a copy of the seed corpus. Findings land in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-120}"
out=build-fuzz
mkdir -p "$out"

clang++ -std=c++20 -g -O1 -I. \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    fuzz/compile_fuzzer.cpp \
    script/LexemeParser.cpp script/CodeProgram.cpp script/Opcodes.cpp script/Compiler.cpp \
    -o "$out/compile_fuzzer"

rm -rf "$out/corpus"
cp -r fuzz/corpus "$out/corpus"

# stdout is closed: the compiler prints a trace line for every return statement.
"$out/compile_fuzzer" "$out/corpus" \
    -dict=fuzz/script.dict \
    -max_total_time="$seconds" \
    -max_len=4096 \
    -timeout=10 \
    -close_fd_mask=1 \
    -artifact_prefix="$out/" \
    -print_final_stats=1
