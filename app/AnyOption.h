// AnyOption: the program's own command-line and command-file parser.
//
// Options are registered by long name and/or one letter; a long name and its
// letter share one value slot, and the later occurrence wins. Syntax accepted
// on the command line:
//   --name=value   --name value   --flag   --flag=ignored
//   -xvalue   -x value   -x=value   -gq (grouped flags)   -gqfvalue
// A single dash never introduces a long name; unknown names are ignored but
// kept for the caller to warn about (takeUnknownOptions), and so are arguments
// without a dash (takeStrayArguments). Command files hold one option per line as
// "name:value" or a flag name alone, "#" starting a comment line; a UTF-8
// byte-order mark before the first line is skipped.
//
// Names are copied: the parser does not keep the caller's pointers.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

class AnyOption {
public:
    AnyOption() = default;

    void addUsage(const char* pcszLine);
    void setOption(const char* pcszName);
    void setOption(const char* pcszName, char cLetter);
    void setOption(char cLetter);
    void setFlag(const char* pcszName);
    void setFlag(const char* pcszName, char cLetter);
    void setFlag(char cLetter);

    void processCommandArgs(int argc, char** argv);
    // Reads a command file; false when it cannot be read or is a folder, a
    // device or a socket. A FIFO or pipe is read to its end. A carriage return
    // before a line feed is dropped and a last line without a line feed counts.
    bool processFile(const char* pcszPath);
    // Parses the text of a command file (as processFile does after reading it).
    void processFileText(const std::string& sText);

    // True when the command line had at least one argument.
    bool hasOptions() const { return m_bHasArgs; }
    // The value of an option, "true" for a flag that was given, null when unset.
    const char* getValue(const char* pcszName) const;
    const char* getValue(char cLetter) const;
    bool getFlag(const char* pcszName) const;
    bool getFlag(char cLetter) const;
    // Writes the usage lines to the stream (standard output by default).
    void printUsage(FILE* pOut = stdout) const;
    // The unknown names met since the last call, as given ("--name", "-x",
    // or a command file's "name"), each once, in order; the list is emptied.
    std::vector<std::string> takeUnknownOptions();
    // The command-line arguments that are neither an option nor its value
    // (a word without a dash, or "-" alone), in order, each with the option
    // as given ("-f", "--logfile") whose value came right before it or before
    // the stray arguments ahead of it, "" when none did; the list is emptied.
    struct StrayArgument {
        std::string sArgument;
        std::string sAfterOption;
    };
    std::vector<StrayArgument> takeStrayArguments();

private:
    struct Slot {
        std::string sName;  // long name, may be empty
        char cLetter = 0;  // letter, 0 when none
        bool bFlag = false;  // a flag takes no value
        bool bSet = false;
        std::string sValue;
    };

    Slot* Register(const char* pcszName, char cLetter, bool bFlag);
    Slot* FindByName(const std::string& sName);
    Slot* FindByLetter(char cLetter);
    const Slot* FindByName(const std::string& sName) const;
    const Slot* FindByLetter(char cLetter) const;
    void ApplyPair(const std::string& sName, const std::string& sValue);
    void ApplyFlag(const std::string& sName);
    void NoteUnknown(const std::string& sName);

    std::vector<Slot> m_Slots;
    // Where the lookups find a slot without walking them all: the slot of
    // each long name, and for each letter (0 too) the first slot that has it.
    std::unordered_map<std::string, size_t> m_NameIndex;
    std::array<int, 256> m_aLetterIndex = MakeLetterIndex();
    static std::array<int, 256> MakeLetterIndex() {
        std::array<int, 256> a;
        a.fill(-1);
        return a;
    }
    void SetName(size_t i, const char* pcszName);
    void SetLetter(size_t i, char cLetter);
    std::vector<std::string> m_Usage;
    std::vector<std::string> m_Unknown;
    std::vector<StrayArgument> m_Stray;
    bool m_bHasArgs = false;
};
