#include "base/ErrnoText.h"

#include <string.h>

std::string fn_s_WithErrnoText(const std::string& sMsg, int iErr) {
    if (iErr == 0) return sMsg;
    char buf[256];
    // The GNU strerror_r: the text may be a static one rather than buf.
    const char* pcsz = strerror_r(iErr, buf, sizeof buf);
    return sMsg + ": " + pcsz;
}
