// MD5 digest text of a byte block (the log input keys each log file by the
// digest of its head).
#pragma once

#include <string>

// 32 lower-case hexadecimal digits; a null or empty block is the digest of
// no bytes.
std::string fn_s_MD5Buf(const char* pBytes, int iLen);
