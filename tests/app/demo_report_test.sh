#!/bin/sh
# The README's first command without its install and build steps: the built
# kvsa (run from a private copy of its folder) analyses the shipped sample log
# into a fresh report folder, which is then opened in headless Chromium.
#   demo_report_test.sh <build folder> <source folder>
# Exit 77 (skipped) when no chromium is installed.
set -eu
BUILD=$1
SRC=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kvsa-demo-test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/bin"
cp "$BUILD/kvsa" "$WORK/bin/"
cp -r "$BUILD/language" "$BUILD/Template" "$WORK/bin/"
[ -f "$BUILD/raruvo.ex" ] && cp "$BUILD/raruvo.ex" "$WORK/bin/"
"$WORK/bin/kvsa" -q -f "$SRC/tests/data/sample/access.log" --databasepath="$WORK/db" --output="$WORK/report" \
    --siteurl=https://example.org/ --dailyreport --monthlyreport
[ -f "$WORK/report/index.html" ] || { echo "no index page"; exit 1; }
python3 "$SRC/tests/app/report_in_browser_test.py" "$WORK/report"
