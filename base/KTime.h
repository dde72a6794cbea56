// Naive wall-clock times: signed 64-bit seconds since 1970-01-01 00:00:00 with
// no time zone anywhere; 0 means unset.
#pragma once

class CKTime {
public:
    CKTime() = default;
    CKTime(long lTime) : m_time(lTime == -1 ? 0 : lTime) {}

    long GetTime() const { return m_time; }
    operator long&() { return m_time; }
    bool IsValid() const { return m_time != 0; }

private:
    long m_time = 0;
};

// A signed number of seconds.
class CKTimeSpan {
public:
    CKTimeSpan() = default;
    CKTimeSpan(long lSpan) : m_span(lSpan) {}

    long GetTimeSpan() const { return m_span; }
    operator long&() { return m_span; }

private:
    long m_span = 0;
};
