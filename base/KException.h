// The one exception type of the system: a standard runtime error built from a
// message. File and archive failures that end a piece of work throw it;
// operations catch it at their top.
#pragma once

#include <stdexcept>
#include <string>

class CKException : public std::runtime_error {
public:
    explicit CKException(const char* pcszMsg) : std::runtime_error(pcszMsg ? pcszMsg : "") {}
    explicit CKException(const std::string& sMsg) : std::runtime_error(sMsg) {}
    ~CKException() noexcept override = default;
};

// A CKException whose message its thrower has already written to the run log
// as an error line (fn_v_LogErrorAndThrow and the store's error helpers): a
// catch that writes the message of what it caught skips it, so that each
// failure shows once. Caught as CKException like any other.
class CKLoggedException : public CKException {
public:
    using CKException::CKException;
};

// Whether the message of e is in the run log already (CKLoggedException).
inline bool fn_b_IsLoggedException(const std::exception& e) {
    return dynamic_cast<const CKLoggedException*>(&e) != nullptr;
}
