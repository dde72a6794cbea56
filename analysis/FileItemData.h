// CFileItemData: a requested path split into its directory and its file
// name, for the directory table and the file-type and home-page tests of a
// new file entry. One object is reused for every new entry, so its directory
// text keeps its storage from one path to the next.
#pragma once

#include <string>

class CFileItemData {
public:
    // The directory is the text before the path's last '/' ("/" when that
    // slash is the first character or there is none); the file name is the
    // text after it (the whole path when there is no slash) and points into
    // the path. False, after the debug lines, when copying the directory
    // fails (the object is then empty).
    bool mfn_b_ParseFileURL(const char* pcszPath);

    std::string m_strDirectory;
    const char* m_pcszFileName = nullptr;
};
