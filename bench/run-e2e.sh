#!/usr/bin/env bash
# End-to-end run over a generated month: kvsa with the default report set and
# again with daily and monthly sets, next to Debian's analog on the same file
# when it is installed. Prints wall time, peak RSS and the ratios.
#
#   bench/run-e2e.sh [build dir] [lines]      (defaults: build, 5000000)
#
# Environment: WORK (scratch folder, default /tmp/kvsa-e2e), RUNS (runs of
# each, default 3: best and median are printed), KEEP_LOG=1 reuses a log of
# the same line count.
set -euo pipefail

BUILD=${1:-build}
LINES=${2:-5000000}
WORK=${WORK:-/tmp/kvsa-e2e}
RUNS=${RUNS:-3}
BUILD=$(cd "$BUILD" && pwd)
mkdir -p "$WORK"
LOG=$WORK/access-$LINES.log

if [[ ! -s $LOG || ${KEEP_LOG:-0} != 1 ]]; then
    echo "generating $LINES lines over 31 days (realistic mix) into $LOG"
    "$BUILD/kvsa-genlog" --mix realistic --days 31 "$LINES" "$LOG"
fi
echo "log: $(du -h "$LOG" | cut -f1), $LINES lines"

# measure NAME COMMAND...: runs the command RUNS times after a fresh start
# (the command's own setup is in prepare_NAME), keeps wall seconds and peak
# KiB of each run in $WORK/NAME.times.
measure() {
    local name=$1
    shift
    : >"$WORK/$name.times"
    for ((i = 0; i < RUNS; ++i)); do
        "prepare_$name"
        /usr/bin/time -f '%e %M' -o "$WORK/$name.one" "$@" >"$WORK/$name.out" 2>&1 || {
            echo "$name failed:"
            tail -5 "$WORK/$name.out"
            return 1
        }
        cat "$WORK/$name.one" >>"$WORK/$name.times"
    done
    sort -n "$WORK/$name.times" | awk -v n="$name" '
        { t[NR] = $1; m[NR] = $2 }
        END { printf "%-22s best %7.2f s  median %7.2f s  peak RSS %6.1f MiB\n", n, t[1], t[int((NR + 1) / 2)], m[int((NR + 1) / 2)] / 1024 }'
}

best() { sort -n "$WORK/$1.times" | head -1 | cut -d' ' -f1; }
peak() { sort -n -k2 "$WORK/$1.times" | tail -1 | cut -d' ' -f2; }

prepare_kvsa_default() { rm -rf "$WORK/db" "$WORK/out"; }
prepare_kvsa_periods() { rm -rf "$WORK/db" "$WORK/out"; }
prepare_kvsa_rerun() { :; }

measure kvsa_default "$BUILD/kvsa" -q -f "$LOG" -d "$WORK/db" -o "$WORK/out"
measure kvsa_rerun "$BUILD/kvsa" -q -f "$LOG" -d "$WORK/db" -o "$WORK/out"
measure kvsa_periods "$BUILD/kvsa" -q -f "$LOG" -d "$WORK/db" -o "$WORK/out" --dailyreport --monthlyreport

if command -v analog >/dev/null; then
    # analog with every report it has, the same file, no DNS look-ups.
    cat >"$WORK/analog.cfg" <<EOF
LOGFORMAT COMBINED
LOGFILE $LOG
OUTFILE $WORK/analog/report.html
HOSTNAME example
DNS NONE
ALL ON
CHARTDIR $WORK/analog/
LOCALCHARTDIR $WORK/analog/
EOF
    prepare_analog() { rm -rf "$WORK/analog" && mkdir -p "$WORK/analog"; }
    measure analog analog -G +g"$WORK/analog.cfg"
    awk -v k="$(best kvsa_default)" -v a="$(best analog)" -v km="$(peak kvsa_default)" -v am="$(peak analog)" \
        -v kp="$(best kvsa_periods)" 'BEGIN {
        printf "kvsa/analog wall (best): default set %.2f, daily+monthly sets %.2f\n", k / a, kp / a
        printf "peak RSS: kvsa %.1f MiB, analog %.1f MiB\n", km / 1024, am / 1024 }'
else
    echo "analog not installed (apt-get install analog): no side-by-side figures"
fi
awk -v r="$(best kvsa_rerun)" -v k="$(best kvsa_default)" 'BEGIN { printf "second run over the unchanged log: %.1f%% of the first\n", 100 * r / k }'
