// Builders of this family and their dispatch rows (none yet).
#include "report/grids/GridRows.h"

CReportDispatchRows fn_x_GetTopGridRows() {
    return {};
}
