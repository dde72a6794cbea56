#include "tests/testutil/TestUtil.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/KArchive.h"
#include "base/KFile.h"

namespace kvsatest {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvsa-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may drop permissions on sub-folders; give them back first.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::file(const std::string& name) const { return m_path + "/" + name; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string DataPath(const std::string& name) { return std::string(KVSA_TEST_DATA_DIR) + "/" + name; }

std::string SharedTestDataDir() {
    std::string dir = std::string(KVSA_SHARED_TESTDATA_DIR) + "/real";
    std::error_code ec;
    return std::filesystem::is_directory(dir, ec) ? dir : std::string();
}

std::string ArchiveBytes(const std::function<void(CKArchive&)>& write) {
    TempDir dir;
    {
        CKFile f;
        if (!f.mfn_b_Open(dir.file("a.dat"), "wb")) throw std::runtime_error("cannot create archive file");
        CKArchive ar(&f, CKArchive::store);
        write(ar);
    }
    return ReadFile(dir.file("a.dat"));
}

void LoadArchiveBytes(const std::string& bytes, const std::function<void(CKArchive&)>& read) {
    TempDir dir;
    WriteFile(dir.file("a.dat"), bytes);
    CKFile f;
    if (!f.mfn_b_Open(dir.file("a.dat"), "rb")) throw std::runtime_error("cannot open archive file");
    CKArchive ar(&f, CKArchive::load);
    read(ar);
}

}  // namespace kvsatest
