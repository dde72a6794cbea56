/*
 * Registers options into slots and fills them from command-line arguments or from the text of a
 * command file; getValue and getFlag then read the slots. Two indexes, one by long name and one by
 * letter, hold slot numbers rather than pointers, because the slot vector moves its elements as it
 * grows. Options have to be registered before parsing, since a name without a slot is only noted
 * as unknown. Whatever is parsed later overwrites the value set before.
 */
#include "app/AnyOption.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

}  // namespace

// Looks for a slot by name first, then by letter, so registering again updates the slot found:
// setOption('f') followed by setOption("logfile", 'f') leaves one slot with both. The latest call
// decides whether it is a flag. The pointer returned lasts only until the next slot is added.
AnyOption::Slot* AnyOption::Register(const char* pcszName, char cLetter, bool bFlag) {
    Slot* p = nullptr;
    if (pcszName && *pcszName) p = FindByName(pcszName);
    if (!p && cLetter) p = FindByLetter(cLetter);
    if (!p) {
        m_Slots.emplace_back();
        p = &m_Slots.back();
        const size_t i = m_Slots.size() - 1;
        // A new slot starts with letter 0, so it must be entered under 0 if no slot is there yet;
        // SetLetter relies on this when it moves the slot to its real letter.
        if (m_aLetterIndex[0] < 0) m_aLetterIndex[0] = static_cast<int>(i);
    }
    const size_t i = static_cast<size_t>(p - m_Slots.data());
    if (pcszName && *pcszName) SetName(i, pcszName);
    if (cLetter) SetLetter(i, cLetter);
    p->bFlag = bFlag;
    return p;
}

void AnyOption::SetName(size_t i, const char* pcszName) {
    Slot& s = m_Slots[i];
    if (s.sName == pcszName) return;
    if (!s.sName.empty()) m_NameIndex.erase(s.sName);
    s.sName = pcszName;
    // A name found is the slot's own: a new name is one no slot has.
    m_NameIndex.emplace(s.sName, i);
}

// Keeps the index rule that an entry names the lowest-numbered slot with that letter. Two slots
// can share a letter when a slot found by name is given a letter another slot holds; lookups then
// reach the lower one.
void AnyOption::SetLetter(size_t i, char cLetter) {
    Slot& s = m_Slots[i];
    const unsigned char cOld = static_cast<unsigned char>(s.cLetter);
    const unsigned char cNew = static_cast<unsigned char>(cLetter);
    if (cOld == cNew) return;
    s.cLetter = cLetter;
    if (m_aLetterIndex[cOld] == static_cast<int>(i)) {
        // The next slot with the old letter is the first one now.
        m_aLetterIndex[cOld] = -1;
        // Slots below i need no look: the entry held the lowest one, which was i.
        for (size_t j = i + 1; j < m_Slots.size(); ++j)
            if (static_cast<unsigned char>(m_Slots[j].cLetter) == cOld) {
                m_aLetterIndex[cOld] = static_cast<int>(j);
                break;
            }
    }
    if (m_aLetterIndex[cNew] < 0 || m_aLetterIndex[cNew] > static_cast<int>(i)) m_aLetterIndex[cNew] = static_cast<int>(i);
}

void AnyOption::addUsage(const char* pcszLine) { m_Usage.emplace_back(pcszLine ? pcszLine : ""); }
void AnyOption::setOption(const char* pcszName) { Register(pcszName, 0, false); }
void AnyOption::setOption(const char* pcszName, char cLetter) { Register(pcszName, cLetter, false); }
void AnyOption::setOption(char cLetter) { Register(nullptr, cLetter, false); }
void AnyOption::setFlag(const char* pcszName) { Register(pcszName, 0, true); }
void AnyOption::setFlag(const char* pcszName, char cLetter) { Register(pcszName, cLetter, true); }
void AnyOption::setFlag(char cLetter) { Register(nullptr, cLetter, true); }

AnyOption::Slot* AnyOption::FindByName(const std::string& sName) {
    if (sName.empty()) return nullptr;
    const auto it = m_NameIndex.find(sName);
    return it == m_NameIndex.end() ? nullptr : &m_Slots[it->second];
}
AnyOption::Slot* AnyOption::FindByLetter(char cLetter) {
    const int i = m_aLetterIndex[static_cast<unsigned char>(cLetter)];
    return i < 0 ? nullptr : &m_Slots[static_cast<size_t>(i)];
}
const AnyOption::Slot* AnyOption::FindByName(const std::string& sName) const {
    return const_cast<AnyOption*>(this)->FindByName(sName);
}
const AnyOption::Slot* AnyOption::FindByLetter(char cLetter) const {
    return const_cast<AnyOption*>(this)->FindByLetter(cLetter);
}

void AnyOption::processCommandArgs(int argc, char** argv) {
    if (argc > 1) m_bHasArgs = true;
    // The option whose value was taken last, as given; stray words after it
    // are most likely the rest of an unquoted pattern the shell expanded.
    std::string sValueOption;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!arg) continue;
        if (arg[0] != '-' || arg[1] == '\0') {
            // With "-f a.log b.log c.log", -f takes a.log, and b.log and c.log are both kept with
            // "-f", because a stray word does not clear sValueOption.
            m_Stray.push_back(StrayArgument{arg, sValueOption});
            continue;
        }
        sValueOption.clear();
        if (arg[1] == '-') {
            // Long name: "--name=value", "--name value" or "--flag".
            const char* body = arg + 2;
            const char* eq = strchr(body, '=');
            std::string name = eq ? std::string(body, eq) : std::string(body);
            Slot* s = FindByName(name);
            if (!s) {
                NoteUnknown("--" + name);
                continue;
            }
            if (s->bFlag) {
                s->bSet = true;
                s->sValue = "true";
            } else if (eq) {
                s->bSet = true;
                s->sValue = eq + 1;
                sValueOption = "--" + name;
            } else if (i + 1 < argc) {
                s->bSet = true;
                // The next argument is taken as it is, even with a leading dash: "--output
                // --debug" makes "--debug" the value. As the last argument, the option has nothing
                // to take and its slot stays as it was.
                s->sValue = argv[++i];
                sValueOption = "--" + name;
            }
            continue;
        }
        // Letters: flags may be grouped; a value letter takes the rest.
        for (const char* p = arg + 1; *p; ++p) {
            Slot* s = FindByLetter(*p);
            if (!s) {
                NoteUnknown(std::string("-") + *p);
                continue;
            }
            if (s->bFlag) {
                s->bSet = true;
                s->sValue = "true";
                continue;
            }
            // The first value letter ends the group: "-gqfa.log" sets the flags g and q and gives
            // f "a.log". When nothing is left after spaces and equals signs, as in "-f=", the next
            // argument is the value, unlike "--logfile=", which sets an empty one.
            const char* v = p + 1;
            while (*v == ' ' || *v == '=') ++v;
            if (*v) {
                s->bSet = true;
                s->sValue = v;
                sValueOption = std::string("-") + *p;
            } else if (i + 1 < argc) {
                s->bSet = true;
                s->sValue = argv[++i];
                sValueOption = std::string("-") + *p;
            }
            break;
        }
    }
}

// A one-character name is looked up as a letter only. A flag given with a value, such as
// "debug:1", is left unset, whereas "--debug=1" on the command line sets it.
void AnyOption::ApplyPair(const std::string& sName, const std::string& sValue) {
    Slot* s = sName.size() == 1 ? FindByLetter(sName[0]) : FindByName(sName);
    if (!s) NoteUnknown(sName);
    if (!s || s->bFlag) return;
    s->bSet = true;
    s->sValue = sValue;
}

void AnyOption::ApplyFlag(const std::string& sName) {
    Slot* s = sName.size() == 1 ? FindByLetter(sName[0]) : FindByName(sName);
    if (!s) NoteUnknown(sName);
    if (!s || !s->bFlag) return;
    s->bSet = true;
    s->sValue = "true";
}

void AnyOption::NoteUnknown(const std::string& sName) {
    if (std::find(m_Unknown.begin(), m_Unknown.end(), sName) == m_Unknown.end()) m_Unknown.push_back(sName);
}

std::vector<std::string> AnyOption::takeUnknownOptions() {
    std::vector<std::string> v;
    v.swap(m_Unknown);
    return v;
}

std::vector<AnyOption::StrayArgument> AnyOption::takeStrayArguments() {
    std::vector<StrayArgument> v;
    v.swap(m_Stray);
    return v;
}

void AnyOption::processFileText(const std::string& sText) {
    // A byte-order mark would otherwise become part of the first name.
    size_t pos = sText.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (pos < sText.size()) {
        size_t nl = sText.find('\n', pos);
        std::string line = sText.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? sText.size() : nl + 1;
        // The carriage return goes before the empty test, so that a blank line ending in CR LF is
        // skipped too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // The first colon splits the line, so "time_adjust:-1:30" gives the value "-1:30". A line
        // that starts or ends with a colon is not split and is looked up whole as a flag name.
        size_t colon = line.find(':');
        if (colon != std::string::npos && line.front() != ':' && line.back() != ':') {
            ApplyPair(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        } else {
            ApplyFlag(Trim(line));
        }
    }
}

bool AnyOption::processFile(const char* pcszPath) {
    if (!pcszPath) return false;
    // A folder reads as empty and a device or socket may never end: refused.
    // A FIFO or pipe (--cmdfile=/dev/stdin fed from a pipe) is read like a file.
    struct stat st;
    if (stat(pcszPath, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) return false;
    std::ifstream in(pcszPath, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return false;
    processFileText(ss.str());
    return true;
}

// Null means not given, while "--name=" gives an empty string. The pointer leads into the slot's
// own string, so copy it before parsing or registering more.
const char* AnyOption::getValue(const char* pcszName) const {
    const Slot* s = pcszName ? FindByName(pcszName) : nullptr;
    return s && s->bSet ? s->sValue.c_str() : nullptr;
}

const char* AnyOption::getValue(char cLetter) const {
    const Slot* s = FindByLetter(cLetter);
    return s && s->bSet ? s->sValue.c_str() : nullptr;
}

bool AnyOption::getFlag(const char* pcszName) const {
    const Slot* s = pcszName ? FindByName(pcszName) : nullptr;
    return s && s->bFlag && s->bSet;
}

bool AnyOption::getFlag(char cLetter) const {
    const Slot* s = FindByLetter(cLetter);
    return s && s->bFlag && s->bSet;
}

void AnyOption::printUsage(FILE* pOut) const {
    for (const auto& line : m_Usage) fprintf(pOut, "%s\n", line.c_str());
    fflush(pOut);
}
