// CDayOfWeekStatData: a statistics holder without fields; building and
// destroying it do nothing. Nothing in a run builds it.
#pragma once

class CDayOfWeekStatData {
public:
    CDayOfWeekStatData() = default;
    ~CDayOfWeekStatData() = default;
};
