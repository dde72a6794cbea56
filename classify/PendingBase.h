// Temporary stand-in for the system vector until it exists in base/.
// Removed once the real header is in.
#pragma once

#include <vector>

template <typename T>
class kvector : public std::vector<T> {
public:
    using std::vector<T>::vector;
};
