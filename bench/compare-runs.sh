#!/usr/bin/env bash
# Runs two kvsa builds over the same log with the same arguments and compares
# what they leave behind: every stored file (its bytes, and its summary
# through kvsa-dumpday) and every report file (with the generation time and the per-run page ids masked).
# Exit 0 when both runs match; the differences are printed otherwise.
#
#   bench/compare-runs.sh <build A> <build B> <log> [kvsa arguments...]
#
# Environment: WORK (scratch folder, default /tmp/kvsa-compare).
set -euo pipefail

A=$(cd "$1" && pwd)
B=$(cd "$2" && pwd)
LOG=$(realpath "$3")
shift 3
WORK=${WORK:-/tmp/kvsa-compare}
rm -rf "$WORK"
mkdir -p "$WORK"

run() {
    local name=$1 build=$2
    shift 2
    /usr/bin/time -f "$name: %e s wall, %M KiB peak" \
        "$build/kvsa" -q -f "$LOG" -d "$WORK/$name/db" -o "$WORK/$name/out" "$@" >"$WORK/$name.log" 2>"$WORK/$name.err" ||
        { echo "$name failed:"; tail -c 2000 "$WORK/$name.err"; exit 1; }
    tail -1 "$WORK/$name.err" | tr '\r' '\n' | tail -1
    mkdir -p "$WORK/$name/dump"
    for f in "$WORK/$name/db"/*.dat; do
        # sums.dat holds the hashes of the files a save point wrote, main.dat's
        # among them, which names the run's folders: it differs between any
        # two runs, and the files it vouches for are compared themselves.
        [[ $(basename "$f") == sums.dat ]] && continue
        "$A/kvsa-dumpday" "$f" >"$WORK/$name/dump/$(basename "$f").txt" 2>&1 || true
    done
    # Masks what differs between any two runs: the generation stamp and the
    # page ids that name the run.
    find "$WORK/$name/out" -type f \( -name '*.html' -o -name '*.js' -o -name '*.xml' \) -print0 |
        xargs -0 -r sed -i -E 's/Generated [^<"]*/Generated X/g; s/\?id=[0-9]+/?id=N/g'
}

run a "$A" "$@"
run b "$B" "$@"
status=0
diff -r "$WORK/a/dump" "$WORK/b/dump" >"$WORK/dump.diff" || status=1
diff -r "$WORK/a/out" "$WORK/b/out" >"$WORK/out.diff" || status=1
# The dumps are summaries: the stored files themselves must be the same bytes
# too (main.dat names the run's folders and sums.dat holds its hash).
: >"$WORK/bytes.diff"
for f in "$WORK/a/db"/*.dat; do
    n=$(basename "$f")
    [[ $n == main.dat || $n == sums.dat ]] && continue
    cmp -s "$f" "$WORK/b/db/$n" || echo "bytes differ: $n" >>"$WORK/bytes.diff"
done
[[ -s $WORK/bytes.diff ]] && status=1
if ((status)); then
    echo "DIFFERENT: $(grep -c '^diff\|^Only' "$WORK/dump.diff" "$WORK/out.diff" | tr '\n' ' ')"
    head -40 "$WORK/bytes.diff" "$WORK/dump.diff" "$WORK/out.diff"
else
    echo "same: $(ls "$WORK/a/dump" | wc -l) stored files, $(find "$WORK/a/out" -type f | wc -l) report files"
fi
exit $status
