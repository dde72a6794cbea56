/*
 * Logs the "zero items" debug line for the top grids, at the caller's line number.
 */
#include "report/grids/MapTopGrid.h"

namespace {
constexpr const char* kUnit = "ReportGenerator";
}  // namespace

namespace kvsa_detail {
void fn_v_LogZeroItems(int iLine) { fn_v_DebugErrorMessage(kUnit, iLine, "zero items"); }
}  // namespace kvsa_detail
