#!/bin/sh
# Installs the dependencies, builds kvsa and analyses the sample log shipped
# in tests/data/sample into a fresh report folder (daily and monthly sets
# besides the whole range); prints the path of the report's index page.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
JOBS=$(nproc 2>/dev/null || echo 4)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$JOBS" --target kvsa kvsa_runtime
OUT=$(mktemp -d "${TMPDIR:-/tmp}/kvsa-demo.XXXXXX")
./build/kvsa -f tests/data/sample/access.log --databasepath="$OUT/db" --output="$OUT/report" \
    --siteurl=https://example.org/ --dailyreport --monthlyreport
echo "Report: $OUT/report/index.html"
