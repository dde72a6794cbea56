#!/bin/sh
# Runs the tests that start threads and kvsa end to end in a ThreadSanitizer
# build (configured with -DKVSA_SANITIZE_THREAD=ON and built); the first
# report ends the process that made it with status 66, which fails the check.
#
#   scripts/thread-check.sh [build dir]      (default build-tsan)
#
# Environment: JOBS (parallel tests, default nproc), WORK (scratch folder,
# default a new one under /tmp, removed at the end).
#
# The tests are those of the folders whose code starts threads (docs/THREADS.md
# names them), less a few long ones that run threads the others run too:
# under ThreadSanitizer each costs minutes. Add a folder to THREAD_LABELS when
# its code starts a thread; a test left out goes into SLOW_TESTS with its reason.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build-tsan}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 4)}

THREAD_LABELS='^(base|loginput|store|analysis|report|app)$'
# Kill points of a whole run (its day closes and report sets run in the other
# KillRun tests); a real set cut into batches and runs in pieces (the
# appended-run tests run those threads); the real sets' pages in a browser,
# the demo and the signal test (the end-to-end runs below cover their runs);
# the scan of every path of the real sets and the zlib/ISA-L comparison over
# every file shape (the read-ahead tests start the same workers).
SLOW_TESTS='^(KillRun\.EveryKillPointResumesToTheUninterruptedTotals|KillRun\.EveryKillPointOfASaveSyncedBesideTheReportResumes'\
'|LogInPieces\.IisSetInBatchesEqualsOneRun'\
'|CarriedVisit\.RunsInPiecesGiveTheDayFilesAndPagesOfOneRun'\
'|app\.RealSetsReport|app\.DemoReportInBrowser|app\.SignalEndsTheRunCleanly'\
'|loginput\.scan_path\..*|SplitPath\.RealLogSetsSplitAlikeOnEveryPath'\
'|GzReadAhead\.IsalPathReadsAsZlibOnEveryShapeOfFile)$'

# halt_on_error: the first report ends the process; exitcode: a status no
# run of kvsa gives, so a report is never taken for an ordinary failure.
TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
export TSAN_OPTIONS

ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure -L "$THREAD_LABELS" -E "$SLOW_TESTS"

# End to end: daily and monthly sets over the shipped sample log, a generated
# two-month log read through gzip, and the real sets when they are present
# (a single file: the visitor lane; 509 daily files: many day closes and sets),
# found where the build's tests find them.
SHARED=${KVSA_SHARED_TESTDATA_DIR:-$(sed -n 's/^KVSA_SHARED_TESTDATA_DIR:PATH=//p' "$BUILD/CMakeCache.txt")}
REAL=${SHARED:-../shared/testdata}/real
OWN_WORK=0
if [ -z "${WORK:-}" ]; then
    WORK=$(mktemp -d)
    OWN_WORK=1
fi
mkdir -p "$WORK"
cleanup() { if [ "$OWN_WORK" = 1 ]; then rm -rf "$WORK"; fi; }
trap cleanup EXIT
"$BUILD/kvsa-genlog" --mix realistic --days 62 200000 "$WORK/generated.log" 7
gzip -f "$WORK/generated.log"

run() {
    name=$1
    shift
    rm -rf "$WORK/db-$name" "$WORK/out-$name"
    # These logs are small: the visitor lane is asked for, as a large log
    # would start it.
    if KVSA_TEST_VISIT_LANE=1 "$BUILD/kvsa" -q -d "$WORK/db-$name" -o "$WORK/out-$name" --dailyreport --monthlyreport "$@" \
        >"$WORK/$name.out" 2>&1; then
        echo "thread-check: $name: ok"
    else
        status=$?
        cat "$WORK/$name.out"
        echo "thread-check: $name: kvsa exit $status (66: a ThreadSanitizer report)" >&2
        exit 1
    fi
}
# The site's URL makes its hot-linked objects count (the stolen-object worker).
run sample -f tests/data/sample/access.log --siteurl=https://example.org/
run generated -f "$WORK/generated.log.gz" --siteurl=https://example.org/
if [ -d "$REAL" ]; then
    run apache -f "$REAL/apache-combined-semicomplete-2015/apache_logs" \
        --siteurl=http://semicomplete.com,http://www.semicomplete.com
    run iis -f "$REAL/iis-w3c-waikolai-2009-2011/*.log"
else
    echo "thread-check: no real log sets in $REAL: their runs are left out"
fi
echo "thread-check: ok"
