// CFixedStrMapKeyString: the key text of an arena map node or a list entry.
// The text lives in an arena item (g_FixedStrMapAllocator) of length + 1
// bytes holding the text and a NUL, or is null. An empty key has length 0,
// with no storage or a one-byte item holding a NUL. The key owns its storage.
//
// Archive form: an empty key is the length word 0 alone; any other key is the
// archive string form (cut to 4095 characters). Reading accepts length words
// 0..4096 only (CKException otherwise) and reuses the key's storage when the
// new text is shorter.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/ArchiveCount.h"
#include "base/FixedStrMapAllocator.h"
#include "base/KArchive.h"

class CFixedStrMapKeyString {
public:
    CFixedStrMapKeyString() = default;
    CFixedStrMapKeyString(const CFixedStrMapKeyString& o) {
        if (!o.m_pszText) return;
        m_pszText = Copy(o.m_pszText, o.m_nLength);
        m_nLength = o.m_nLength;
    }
    CFixedStrMapKeyString& operator=(const CFixedStrMapKeyString& o) {
        if (this == &o) return *this;
        if (!o.m_pszText) {
            mfn_v_Empty();
            return *this;
        }
        mfn_v_Assign(o.m_pszText, o.m_nLength);
        return *this;
    }
    ~CFixedStrMapKeyString() { g_FixedStrMapAllocator.free(m_pszText); }

    // The text, or null when the key has no storage.
    const char* mfn_pcsz_GetText() const { return m_pszText; }
    // The text, "" when the key has no storage.
    const char* c_str() const { return m_pszText ? m_pszText : ""; }
    uint64_t mfn_n_GetLength() const { return m_nLength; }
    bool mfn_b_IsEmpty() const { return m_nLength == 0; }

    // Returns the storage; no storage, length 0.
    void mfn_v_Empty() {
        g_FixedStrMapAllocator.free(m_pszText);
        m_pszText = nullptr;
        m_nLength = 0;
    }
    // Sets the text (nLen bytes, no NUL needed): copies into the existing
    // storage when it is long enough, else takes a new item.
    void mfn_v_Assign(const char* pText, uint64_t nLen) {
        if (!m_pszText || m_nLength < nLen) {
            g_FixedStrMapAllocator.free(m_pszText);
            m_pszText = nullptr;
            m_nLength = 0;
            m_pszText = static_cast<char*>(g_FixedStrMapAllocator.malloc(static_cast<unsigned int>(nLen + 1)));
        }
        std::memcpy(m_pszText, pText, nLen);
        m_pszText[nLen] = '\0';
        m_nLength = nLen;
    }
    // A fresh item for a key that has no storage yet (map nodes).
    void mfn_v_InitFrom(const char* pText, uint64_t nLen) {
        m_pszText = Copy(pText, nLen);
        m_nLength = nLen;
    }
    // Sets the text read from an archive: shorter texts reuse the storage, an
    // empty text keeps the storage as "" (or takes a one-byte item when the
    // key was already empty).
    void mfn_v_SetLoaded(const char* pText, uint64_t nLen) {
        if (nLen == 0) {
            if (m_pszText && m_nLength > 0) {
                m_pszText[0] = '\0';
            } else {
                g_FixedStrMapAllocator.free(m_pszText);
                m_pszText = nullptr;
                m_pszText = Copy("", 0);
            }
            m_nLength = 0;
            return;
        }
        if (m_pszText && nLen < m_nLength) {
            std::memcpy(m_pszText, pText, nLen);
            m_pszText[nLen] = '\0';
            m_nLength = nLen;
            return;
        }
        g_FixedStrMapAllocator.free(m_pszText);
        m_pszText = nullptr;
        m_nLength = 0;
        mfn_v_InitFrom(pText, nLen);
    }

    // The key of an arena map node, whose text (nLen bytes and a NUL) sits in
    // the node's own arena item: the key points at that text without owning
    // it. The map frees the item without running this key's destructor.
    struct CNodeText {};
    CFixedStrMapKeyString(CNodeText, char* pText, uint64_t nLen) : m_pszText(pText), m_nLength(nLen) {}

private:
    static char* Copy(const char* pText, uint64_t nLen) {
        char* p = static_cast<char*>(g_FixedStrMapAllocator.malloc(static_cast<unsigned int>(nLen + 1)));
        std::memcpy(p, pText, nLen);
        p[nLen] = '\0';
        return p;
    }

    char* m_pszText = nullptr;
    uint64_t m_nLength = 0;
};

template <>
struct KArchiveMinBytes<CFixedStrMapKeyString> {
    static constexpr unsigned int value = 4;  // the length word
};

// Writes a map key: the word 0 for an empty key, else the string form with
// the length taken from the key.
void WriteString(CKArchive& ar, const CFixedStrMapKeyString& key);
void WriteMapKey(CKArchive& ar, const char* pText, uint64_t nLen);
// Reads a string form into a caller's buffer of at least 4097 bytes (no heap
// use): returns the text's length (up to its first NUL). Throws CKException on
// a bad length word or a short read; -1 without a file.
int fn_i_ReadArchiveKey(CKArchive& ar, char* pBuf);
// Reads a key in place (storage from the arena). False without a file.
bool ReadString(CKArchive& ar, CFixedStrMapKeyString& key);

inline CKArchive& operator<<(CKArchive& ar, const CFixedStrMapKeyString& key) {
    WriteString(ar, key);
    return ar;
}
inline CKArchive& operator>>(CKArchive& ar, CFixedStrMapKeyString& key) {
    ReadString(ar, key);
    return ar;
}
