#!/bin/sh
# Fails when a source includes a header of a higher layer outside the listed
# up-calls. The layers, lowest first (docs/DESIGN.md "Layers"):
#   base classify loginput config stats store analysis report app
# A folder may include its own headers and those of every lower folder; an
# include of a higher folder must be listed in UPCALLS below, either for
# every folder ("*") or for one. tests/, bench/, fuzz/ and tools/ may include
# anything.
set -eu
cd "$(dirname "$0")/.."

LAYERS="base classify loginput config stats store analysis report app"

# folder:header pairs; "*" stands for every folder.
UPCALLS="
*:app/EventLogManager.h
*:app/ProgressCallbackData.h
classify:config/ConfigFileManager.h
loginput:config/ConfigFileManager.h
loginput:config/ServerLogCfgData.h
loginput:config/LogFileCfgData.h
loginput:config/ServerAccountInfo.h
stats:store/LogDataManager.h
config:analysis/FilterNode.h
config:analysis/TimeRange.h
config:report/DefaultReportTree.h
config:report/ReportOption.h
config:report/ReportTreeStore.h
store:report/ReportID.h
store:report/ReportOption.h
store:report/WebBasePtrSortItem.h
"

rank() {
    i=0
    for l in $LAYERS; do
        [ "$l" = "$1" ] && { echo "$i"; return; }
        i=$((i + 1))
    done
    echo -1
}

TMPBAD=$(mktemp)
trap 'rm -f "$TMPBAD"' EXIT
for folder in $LAYERS; do
    own=$(rank "$folder")
    for f in $(find "$folder" -name '*.h' -o -name '*.cpp' | sort); do
        grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]*/' "$f" | while IFS= read -r line; do
            header=$(printf '%s\n' "$line" | sed 's/.*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/')
            target=${header%%/*}
            r=$(rank "$target")
            [ "$r" -lt 0 ] && continue          # not a source folder
            [ "$r" -le "$own" ] && continue      # same or lower layer
            if printf '%s\n' "$UPCALLS" | grep -qxF "*:$header" ||
               printf '%s\n' "$UPCALLS" | grep -qxF "$folder:$header"; then
                continue
            fi
            echo "$f:${line%%:*}: $folder includes $header of the higher layer $target (not a listed up-call)"
            echo x >> "$TMPBAD"
        done
    done
done
if [ -s "$TMPBAD" ]; then
    echo "check-layers: includes cross the layer order" >&2
    exit 1
fi
echo "check-layers: ok"
