// Account passwords in the program's configuration files.
//
// This is an obfuscation, not encryption: the stored form is each password
// byte XOR the matching byte of the account's user name (repeated as often
// as needed), written as two lower-case hexadecimal digits. Anyone holding
// the file can reverse it; it only keeps passwords from being read at a
// glance. The form is part of the data-file format: files written by earlier
// releases must read back to the same passwords, so it cannot change.
//
// The functions never log a password, clear or scrambled.
#pragma once

#include <string>

// The stored form of the password keyed by the user name; the password
// unchanged when the user name is empty.
std::string fn_s_EncryptPassword(const std::string& sPassword, const std::string& sUser);
// The password back from its stored form keyed by the user name. The stored
// text comes back unchanged when the user name or the text is empty, and when
// the text has an odd length (after a debug-mode error line that names
// neither). Characters that are not hexadecimal digits count as 0.
std::string fn_s_DecryptPassword(const std::string& sStored, const std::string& sUser);

// A class without state; nothing creates it.
class CEncryptPassword {
public:
    CEncryptPassword() = default;
    ~CEncryptPassword() = default;
};
