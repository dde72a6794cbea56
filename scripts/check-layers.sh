#!/bin/sh
# Fails when a source includes a header of a higher layer outside the listed
# up-calls. The layers, lowest first (docs/DESIGN.md "Layers"):
#   base classify loginput config stats store analysis report app
# and inside report/, its own files, then grids/, then pages/, then run/.
# A folder may include its own headers and those of every lower folder; an
# include of a higher folder must be listed in UPCALLS below, either for
# every folder ("*") or for one. tests/, bench/, fuzz/ and tools/ may include
# anything.
#
# Every include of a project header counts, however it is written: "dir/x.h"
# or <dir/x.h> from the source root, "../dir/x.h" or "x.h" beside the file
# (resolved against the file's folder), and headers of any extension (.h,
# .hpp, ...); sources of every C and C++ extension are read.
set -eu
cd "$(dirname "$0")/.."

# The units in layer order; a file belongs to the longest unit its path
# begins with.
LAYERS="base classify loginput config stats store analysis report report/grids report/pages report/run app"

# who:header pairs, who a unit (or a top folder, for all of its units);
# "*" stands for every folder.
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
store:report/SortFieldTable.h
"

TOPS=$(printf '%s\n' $LAYERS | sed 's|/.*||' | sort -u)
# shellcheck disable=SC2086
find $TOPS -type f \( -name '*.h' -o -name '*.hh' -o -name '*.hpp' -o -name '*.hxx' -o -name '*.inl' \
    -o -name '*.ipp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' \) | sort |
    xargs awk -v layers="$LAYERS" -v upcalls="$UPCALLS" '
    BEGIN {
        nUnits = split(layers, unit, " ")
        for (i = 1; i <= nUnits; ++i) rank[unit[i]] = i
        n = split(upcalls, list, "\n")
        for (i = 1; i <= n; ++i) if (list[i] != "") allowed[list[i]] = 1
        bad = 0
    }
    # The unit of a path inside the tree, "" for none.
    function unitOf(path,    best, i) {
        best = ""
        for (i = 1; i <= nUnits; ++i)
            if (index(path, unit[i] "/") == 1 && length(unit[i]) > length(best)) best = unit[i]
        return best
    }
    # path with "." and ".." parts resolved; "" when it leaves the tree.
    function normal(path,    n, part, out, k, i) {
        n = split(path, part, "/")
        k = 0
        for (i = 1; i <= n; ++i) {
            if (part[i] == "" || part[i] == ".") continue
            if (part[i] == "..") { if (k == 0) return ""; --k; continue }
            out[++k] = part[i]
        }
        path = ""
        for (i = 1; i <= k; ++i) path = path (i > 1 ? "/" : "") out[i]
        return path
    }
    /^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]/ {
        line = $0
        sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*/, "", line)
        quoted = substr(line, 1, 1) == "\""
        line = substr(line, 2)
        end = index(line, quoted ? "\"" : ">")
        if (end == 0) next
        header = substr(line, 1, end - 1)
        own = unitOf(FILENAME)
        # Beside the file when written with a leading ./ or ../ or when a
        # quoted name is a file there; otherwise from the source root, as the
        # compiler finds it with the root on the include path.
        dir = FILENAME
        sub(/\/[^\/]*$/, "", dir)
        if (header ~ /^\.\.?\//) target = normal(dir "/" header)
        else if (quoted && (getline probe < (dir "/" header)) >= 0) { close(dir "/" header); target = normal(dir "/" header) }
        else target = normal(header)
        if (target == "") next
        to = unitOf(target)
        if (to == "" || rank[to] <= rank[own]) next
        top = own
        sub(/\/.*/, "", top)
        if (("*:" target) in allowed || (own ":" target) in allowed || (top ":" target) in allowed) next
        written = quoted ? "\"" header "\"" : "<" header ">"
        printf "%s:%d: %s includes %s (%s) of the higher layer %s (not a listed up-call)\n", FILENAME, FNR, own, written, target, to
        bad = 1
    }
    END { exit bad }
' || {
    echo "check-layers: includes cross the layer order" >&2
    exit 1
}
echo "check-layers: ok"
