// Names the report run turns into paths: the profile's page name and
// extension, the template's left page and copy files. Each must stay inside
// its folder, so nothing is read from outside the template or written
// outside the report folder.
#pragma once

#include <string>

// One path component: not empty, not "." or "..", at most 255 bytes, no '/',
// '\', ':' or control byte.
bool fn_b_IsSafeNameComponent(const std::string& s);
// A relative path of safe components separated by single '/' (a template's
// resource file may lie in a sub-folder of the template).
bool fn_b_IsSafeRelativePath(const std::string& s);
