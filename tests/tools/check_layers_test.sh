#!/bin/sh
# scripts/check-layers.sh over a small tree of its own: each include that
# crosses the layer order is named with its file and line, whatever form it
# is written in, and the includes the order allows pass.
#   check_layers_test.sh <source folder>
set -eu
SRC=$1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kvsa-layers-test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/scripts"
cp "$SRC/scripts/check-layers.sh" "$WORK/scripts/"
cd "$WORK"
for d in base classify loginput config stats store analysis report report/grids report/pages report/run app; do
    mkdir -p "$d"
done
# Allowed: own folder, lower folders, a listed up-call, a lower report
# sub-folder written beside the file, system headers.
printf '%s\n' '#include <vector>' '#include "base/A.h"' '#include "app/EventLogManager.h"' > base/A.h
printf '%s\n' '#include "report/ReportID.h"' '#include "../base/A.h"' > store/S.cpp
printf '%s\n' '#include "../grids/G.h"' '#include "P.h"' '#include <zlib.h>' > report/pages/P.cpp
: > report/pages/P.h
sh scripts/check-layers.sh >out 2>&1 || { cat out; echo "allowed includes failed the check"; exit 1; }

# Crossings, one per form.
printf '%s\n' '#include <app/AnalyzerApp.h>' >> base/A.h
printf '%s\n' '#  include "../report/ReportID.h"' > classify/C.cpp
printf '%s\n' '#include "analysis/Lane.hpp"' > stats/D.h
printf '%s\n' '#pragma once' '#include "store/PeriodData.h"' > loginput/L.hpp
printf '%s\n' '#include "grids/G.h"' > report/R.h
: > report/grids/G.h
printf '%s\n' '#include "report/pages/P.h"' >> report/grids/G.h
printf '%s\n' '#include "../run/Set.h"' '#include <report/run/Set.h>' >> report/pages/P.cpp
if sh scripts/check-layers.sh >out 2>&1; then
    cat out
    echo "crossing includes passed the check"
    exit 1
fi
status=0
for want in base/A.h:4: classify/C.cpp:1: stats/D.h:1: loginput/L.hpp:2: report/R.h:1: report/grids/G.h:1: \
    report/pages/P.cpp:4: report/pages/P.cpp:5:; do
    grep -q "^$want" out || { echo "not named: $want"; status=1; }
done
[ "$(grep -c 'higher layer' out)" = 8 ] || { echo "other lines named:"; status=1; }
[ "$status" = 0 ] || cat out
exit "$status"
