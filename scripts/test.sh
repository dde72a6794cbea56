#!/bin/sh
# Installs the dependencies, builds kvsa three times with warnings as errors
# (normal; with AddressSanitizer + UBSan; with ThreadSanitizer), runs every
# test in the first two builds, and in the third the tests that start threads
# and kvsa end to end (scripts/thread-check.sh). JOBS sets the parallel
# builds and tests (default: the number of cores).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/check-layers.sh
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 4)}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVSA_WERROR=ON
cmake --build build -j "$JOBS"
ctest --test-dir build -j "$JOBS" --output-on-failure

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVSA_WERROR=ON \
      -DKVSA_SANITIZE=ON -DKVSA_BENCH=OFF
cmake --build build-asan -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan -j "$JOBS" --output-on-failure

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVSA_WERROR=ON \
      -DKVSA_SANITIZE_THREAD=ON -DKVSA_BENCH=OFF
cmake --build build-tsan -j "$JOBS"
JOBS=$JOBS ./scripts/thread-check.sh build-tsan
