// Builders of this family and their dispatch rows (none yet).
#include "report/pages/PageRows.h"

CReportDispatchRows fn_x_GetUserAndAttackRows() {
    return {};
}
