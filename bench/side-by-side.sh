#!/bin/bash
# side-by-side.sh [-n ROUNDS] LOG DIR_A DIR_B [DIR...]: runs the kvsa of every
# build folder on LOG at the same time, ROUNDS times (default 6), each from an
# empty database and output folder, and prints per round the CPU samples
# (perf, 999 Hz) of each run's busiest thread, the record thread, with its
# ratio to the first folder's, then the mean ratio of each folder.
#
# On a machine that other jobs share, runs one after another see different
# loads, and whole-process times of one run pair differ by more than the
# change being measured. Runs that start together meet the same load, and the
# record thread's own CPU time leaves out the time it waited for a processor:
# the ratio of those is the steadier figure. Six rounds tell a change of about
# three percent of the record thread apart from none.
#
# WORK (default /tmp/kvsa-side-by-side) holds the databases, outputs and
# samples; it is emptied first.
set -euo pipefail

ROUNDS=6
if [ "${1:-}" = "-n" ]; then
    ROUNDS=$2
    shift 2
fi
if [ $# -lt 3 ]; then
    echo "usage: $0 [-n ROUNDS] LOG DIR_A DIR_B [DIR...]" >&2
    exit 2
fi
LOG=$1
shift
DIRS=("$@")
WORK=${WORK:-/tmp/kvsa-side-by-side}
rm -rf "$WORK"
mkdir -p "$WORK"

run_one() {  # index build-folder
    local i=$1 dir=$2
    rm -rf "$WORK/db$i" "$WORK/out$i"
    perf record -q -F 999 -o "$WORK/p$i.data" "$dir/kvsa" -q -f "$LOG" -d "$WORK/db$i" -o "$WORK/out$i" \
        >"$WORK/log$i" 2>&1 || echo "run $i failed, see $WORK/log$i" >&2
    perf script -i "$WORK/p$i.data" -F tid 2>/dev/null | sort | uniq -c | sort -rn | awk 'NR == 1 { print $1 }' \
        >"$WORK/n$i"
}

for ((r = 1; r <= ROUNDS; ++r)); do
    for i in "${!DIRS[@]}"; do run_one "$i" "${DIRS[$i]}" & done
    wait
    line="round $r:"
    for i in "${!DIRS[@]}"; do line+=" $(cat "$WORK/n$i")"; done
    echo "$line"
done | tee "$WORK/rounds" | awk -v n="${#DIRS[@]}" '
    { print; for (i = 1; i <= n; ++i) s[i] += $(i + 2) / $3 }
    END { for (i = 1; i <= n; ++i) printf "folder %d: mean ratio to the first %.3f\n", i, s[i] / NR }'
for i in "${!DIRS[@]}"; do echo "folder $((i + 1)): ${DIRS[$i]}"; done
