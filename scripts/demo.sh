#!/bin/sh
# Installs the dependencies, builds kvsa and runs it.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
JOBS=$(nproc 2>/dev/null || echo 4)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$JOBS" --target kvsa kvsa_runtime
./build/kvsa -h
