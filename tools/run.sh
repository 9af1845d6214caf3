#!/usr/bin/env bash
# Installs what is missing, builds Quillmoor and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j"$(nproc)" --target quillmoor
exec ./build-release/quillmoor "$@"
