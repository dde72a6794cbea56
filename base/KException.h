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
