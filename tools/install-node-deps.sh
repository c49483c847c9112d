#!/usr/bin/env bash
# Installs the node packages the tests use (the glTF validator) into FOLDER/node, once.
# Node and npm come from Debian when they are missing.
set -euo pipefail
folder=$1
here=$(cd "$(dirname "$0")" && pwd)
validator=gltf-validator@2.0.0-dev.3.10
if ! command -v node > /dev/null || ! command -v npm > /dev/null; then
    "$here/install-deps.sh" nodejs npm
fi
if [ ! -f "$folder/node/node_modules/gltf-validator/package.json" ]; then
    mkdir -p "$folder/node"
    echo "installing $validator into $folder/node"
    npm install --silent --no-audit --no-fund --prefix "$folder/node" "$validator"
fi
