#!/usr/bin/env bash
# Regenerates the images in data/ with the generator programs of tools/. The generated files
# are committed, so this is needed only after a generator changes.
#
#     tools/make-data.sh [BUILD_DIR]      (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build"
cmake --build "$build" --target gen_font gen_bark gen_leaf gen_tree_atlas
tools="$build/tools"
"$tools/gen_font" "$root/data/ConsoleData/Font.bmp"
"$tools/gen_font" "$root/data/font.bmp" --bold
"$tools/gen_bark" "$root/data/bark.tga"
"$tools/gen_leaf" "$root/data/leaf.tga"
"$tools/gen_tree_atlas" "$root/data/tree.tga"
