// What the reading of one log file came to in a pass, for the run's closing
// lines: the records it gave, the lines that were not records, and whether it
// could be opened and its format told. Never stored; one per listed file of a
// reader, plus one per local source that found no file at all and one per
// remote file that could not be fetched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SLogFileOutcome {
    // The path ("<address> (downloaded to <path>)" for a fetched file),
    // "<that> -> <member>" for a member, or the source's pattern.
    std::string sName;
    size_t iSource = 0;  // index of the log source (0-based)
    bool bHasRecord = false;  // a line was read as a record (inside the time window)
    int64_t nBadLines = 0;  // lines read that are not records
    bool bOpened = false;  // the pass opened the file
    bool bUnknownFormat = false;  // opened, not empty, but its format could not be told: nothing read
    bool bReadBefore = false;  // reading resumed behind lines an earlier run read
    // The file's data ends inside a line (one still being written): that
    // line was left for a later run.
    bool bUnendedLine = false;
    // A read of the file failed (damaged compressed data, a device error):
    // its records before that point were read, the rest not.
    bool bReadError = false;
    std::string sOpenError;  // not empty: the file (or source) could not be read, and why
    std::string sFirstLine;  // with no record: the file's first data line as fn_s_ShowLogLine shows it

    // A non-empty file none of whose lines, this run or before, was a record.
    bool mfn_b_HoldsNoRecord() const { return !bReadBefore && !bHasRecord && (nBadLines > 0 || bUnknownFormat); }
};

// A log line as error lines show it: up to its line end, cut to 80 visible
// characters (UTF-8 sequences count as one, "..." marks a cut), control and
// invalid bytes shown as '?'.
std::string fn_s_ShowLogLine(const char* p, size_t n);

// Whether the n bytes at p hold a line that is neither blank nor a '#'
// comment: a file of header lines alone (a W3C log just begun) holds no
// line that could be a record.
bool fn_b_HasDataLine(const char* p, size_t n);

// The first line of a file head that is neither a '#' comment nor blank
// (else its first line) as fn_s_ShowLogLine shows it.
std::string fn_s_FirstDataLine(const std::string& sHead);

// Appends to *pa (when pa is not null) the outcome of a file that could not
// be had: its shown name and why (sOpenError).
void fn_v_NoteUnread(std::vector<SLogFileOutcome>* pa, const std::string& sName, const std::string& sWhy);
