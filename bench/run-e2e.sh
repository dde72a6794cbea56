#!/usr/bin/env bash
# End-to-end run over a generated month: kvsa with the default report set and
# again with daily and monthly sets, next to Debian's analog on the same file
# when it is installed. Prints wall time, peak RSS and the ratios, and the
# cost of the runs that follow a first one on the same folders: a second run
# over the unchanged log (it reads nothing new and builds the whole-range set
# again, as every run does, so that changed report options take effect; it
# costs about what an appended run's whole-range set costs), and a run after
# 1% more lines (a slice of the day
# after the log's last day) were appended, whose stored files and report
# pages are checked against one run over the whole appended log.
#
#   bench/run-e2e.sh [build dir] [lines]      (defaults: build, 5000000)
#
# Environment: WORK (scratch folder, default /tmp/kvsa-e2e), RUNS (runs of
# each, default 3: best and median are printed), KEEP_LOG=1 reuses a log of
# the same line count, CHECK_APPEND=0 skips the check of the appended run,
# PERIODS=0 the daily+monthly run and analog. SITEURL is kvsa's --siteurl
# (default the generated site's own address, https://www.example.com/; empty
# for a run without one, where no hot link is counted).
set -euo pipefail

BUILD=${1:-build}
LINES=${2:-5000000}
WORK=${WORK:-/tmp/kvsa-e2e}
RUNS=${RUNS:-3}
SITEURL=${SITEURL-https://www.example.com/}
SITE=()
[[ -n $SITEURL ]] && SITE=(--siteurl="$SITEURL")
BUILD=$(cd "$BUILD" && pwd)
mkdir -p "$WORK"
LOG=$WORK/access-$LINES.log

if [[ ! -s $LOG || ${KEEP_LOG:-0} != 1 ]]; then
    echo "generating $LINES lines over 31 days (realistic mix) into $LOG"
    "$BUILD/kvsa-genlog" --mix realistic --days 31 "$LINES" "$LOG"
fi
echo "log: $(du -hL "$LOG" | cut -f1), $LINES lines"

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

measure kvsa_default "$BUILD/kvsa" -q -f "$LOG" -d "$WORK/db" -o "$WORK/out" "${SITE[@]}"
measure kvsa_rerun "$BUILD/kvsa" -q -f "$LOG" -d "$WORK/db" -o "$WORK/out" "${SITE[@]}"

# Appended lines: a copy of the log analysed once (db0, out0), then for each
# run the folders are restored and 1% more lines, all on 2024-04-01, are put
# after the copy's original end. The read state names the copy's path, so the
# copy keeps its name from run to run.
GROW=$WORK/grow.log
SLICE=$WORK/slice-$LINES.log
"$BUILD/kvsa-genlog" --mix realistic --start 2024-04-01 --days 1 $((LINES / 100)) "$SLICE" 4242
cp "$LOG" "$GROW"
BASE_SIZE=$(stat -L -c %s "$LOG")
rm -rf "$WORK/grow-db0" "$WORK/grow-out0"
"$BUILD/kvsa" -q -f "$GROW" -d "$WORK/grow-db0" -o "$WORK/grow-out0" "${SITE[@]}" >"$WORK/grow0.out" 2>&1
prepare_kvsa_append() {
    rm -rf "$WORK/grow-db" "$WORK/grow-out"
    cp -a "$WORK/grow-db0" "$WORK/grow-db"
    cp -a "$WORK/grow-out0" "$WORK/grow-out"
    truncate -s "$BASE_SIZE" "$GROW"
    cat "$SLICE" >>"$GROW"
}
measure kvsa_append "$BUILD/kvsa" -q -f "$GROW" -d "$WORK/grow-db" -o "$WORK/grow-out" "${SITE[@]}"
if [[ ${CHECK_APPEND:-1} != 0 ]]; then
    # One run over the whole appended log; the day files and pages must match.
    rm -rf "$WORK/whole-db" "$WORK/whole-out"
    "$BUILD/kvsa" -q -f "$GROW" -d "$WORK/whole-db" -o "$WORK/whole-out" "${SITE[@]}" >"$WORK/whole.out" 2>&1
    append_check=same
    for f in "$WORK/whole-db"/*.dat; do
        n=$(basename "$f")
        # main.dat names the read states and report folders; sums.dat holds
        # the hash of main.dat.
        [[ $n == main.dat || $n == sums.dat ]] && continue
        cmp -s <("$BUILD/kvsa-dumpday" "$f" 2>&1) <("$BUILD/kvsa-dumpday" "$WORK/grow-db/$n" 2>&1) ||
            { append_check="DIFFERENT ($n)"; break; }
    done
    # The generation stamp and the page ids differ between any two runs.
    mask() { sed -E 's/Generated [^<"]*/Generated X/g; s/\?id=[0-9]+/?id=N/g' "$1"; }
    if [[ $append_check == same ]]; then
        while IFS= read -r -d '' f; do
            rel=${f#"$WORK/whole-out/"}
            cmp -s <(mask "$f") <(mask "$WORK/grow-out/$rel") || { append_check="DIFFERENT (page $rel)"; break; }
        done < <(find "$WORK/whole-out" -type f -print0)
    fi
    echo "appended run against one run over the whole appended log: $append_check"
fi
if [[ ${PERIODS:-1} != 0 ]]; then
    measure kvsa_periods "$BUILD/kvsa" -q -f "$LOG" -d "$WORK/db" -o "$WORK/out" "${SITE[@]}" --dailyreport --monthlyreport
else
    cp "$WORK/kvsa_default.times" "$WORK/kvsa_periods.times"
fi

if [[ ${PERIODS:-1} == 0 ]]; then
    echo "PERIODS=0: no daily+monthly run, no analog run"
elif command -v analog >/dev/null; then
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
awk -v r="$(best kvsa_rerun)" -v a="$(best kvsa_append)" -v k="$(best kvsa_default)" 'BEGIN {
    printf "second run over the unchanged log: %.1f%% of the first (best of each)\n", 100 * r / k
    printf "run after 1%% appended lines: %.1f%% of the first (best of each)\n", 100 * a / k }'
