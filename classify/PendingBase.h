// Temporary stand-ins for base-library pieces this folder needs before they
// exist in base/: the system vector and the object-id base. Removed once the
// real headers are in.
#pragma once

#include <vector>

template <typename T>
class kvector : public std::vector<T> {
public:
    using std::vector<T>::vector;
};

class CIDObj {
public:
    CIDObj() = default;
    virtual ~CIDObj() = default;
    CIDObj(const CIDObj&) = default;
    CIDObj& operator=(const CIDObj&) = default;

    unsigned int m_dwID = 0;
};
