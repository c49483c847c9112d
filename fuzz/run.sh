#!/usr/bin/env bash
# Builds the fuzzers into build-fuzz/ and runs each in turn for the given number of seconds
# (default 120) over a copy of its seed corpus: compile (the script compiler and machine),
# texture (the BMP and TGA readers) and cdimage (CUE/BIN disc images). Further arguments
# name the fuzzers to run. Findings land in build-fuzz/NAME-.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-120}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(compile texture cdimage)
out=build-fuzz
mkdir -p "$out"

flags=(-std=c++20 -g -O1 -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)

# A fuzzer newer than its sources is not built again (sanitized builds take minutes).
build() {
    local name="$1"
    shift
    local bin="$out/${name}_fuzzer" newer=1
    for f in "fuzz/${name}_fuzzer.cpp" "$@"; do
        [ -f "$f" ] && [ "$f" -nt "$bin" ] && newer=0
    done
    [ -x "$bin" ] && [ $newer -eq 1 ] && return 0
    clang++ "${flags[@]}" "fuzz/${name}_fuzzer.cpp" "$@" -o "$out/${name}_fuzzer"
}

run() {
    local name="$1" corpus="$2"
    shift 2
    rm -rf "$out/$name-corpus"
    mkdir -p "$out/$name-corpus"
    [ -d "$corpus" ] && cp -r "$corpus"/. "$out/$name-corpus/"
    "$out/${name}_fuzzer" "$out/$name-corpus" -max_total_time="$seconds" -timeout=10 \
        -artifact_prefix="$out/$name-" -print_final_stats=1 "$@"
}

for target in "${targets[@]}"; do
    case "$target" in
    compile)
        build compile script/LexemeParser.cpp script/CodeProgram.cpp script/Opcodes.cpp \
            script/Compiler.cpp script/ScriptMachine.cpp script/ScriptTranslator.cpp \
            script/interface.cpp script/globalstack.cpp
        # stdout is closed: the compiler prints a trace line for every return statement.
        run compile fuzz/corpus -dict=fuzz/script.dict -max_len=4096 -close_fd_mask=1
        ;;
    texture)
        build texture engine/Texture.cpp engine/Console.cpp engine/ConsoleLog.cpp \
            engine/Cvar.cpp engine/CritSec.cpp engine/RegularFile.cpp engine/Chain.cpp
        run texture data -max_len=65536
        ;;
    cdimage)
        build cdimage platform/CdDriveCdio.cpp platform/CdDevice.cpp platform/AudioOut.cpp \
            $(pkg-config --cflags --libs libcdio libcdio_cdda libcdio_paranoia sdl2)
        run cdimage fuzz/cdimage-corpus -max_len=16384 -timeout=5
        ;;
    *)
        echo "unknown fuzzer $target" >&2
        exit 2
        ;;
    esac
done
