// kvector: the system's vector. It is the standard vector under the system's
// own name and adds no data; the archive readers of its owners live with
// those owners.
#pragma once

#include <vector>

template <typename T>
class kvector : public std::vector<T> {
public:
    using std::vector<T>::vector;
};
