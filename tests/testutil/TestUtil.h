// Helpers shared by every test executable.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CKArchive;

namespace kvsatest {

// A fresh, empty folder under the system temporary folder; removed with its
// whole contents when the object goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder path, without a trailing '/'.
    const std::string& path() const { return m_path; }
    // path() + "/" + name.
    std::string file(const std::string& name) const;

private:
    std::string m_path;
};

// Whole contents of a file; throws std::runtime_error when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes (replaces) a file; throws std::runtime_error on failure.
void WriteFile(const std::string& path, const std::string& data);
// The bytes of a text as lower-case hex pairs separated by blanks:
// "abc" -> "61 62 63". Makes byte-layout failures readable.
std::string Hex(const std::string& bytes);
// Path of a file under tests/data.
std::string DataPath(const std::string& name);
// Folder of the shared real logs, or "" when it is not present (a user's
// clone); tests over the whole sets skip then.
std::string SharedTestDataDir();

// The bytes that `write` stores through a CKArchive (via a temporary file).
std::string ArchiveBytes(const std::function<void(CKArchive&)>& write);
// Runs `read` on a loading CKArchive over a temporary file holding `bytes`.
// Exceptions of `read` pass through.
void LoadArchiveBytes(const std::string& bytes, const std::function<void(CKArchive&)>& read);

}  // namespace kvsatest
