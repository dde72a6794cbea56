// Building the keys of the per-hit tables in fixed buffers: a key that does
// not fit is cut on a whole UTF-8 character (never inside a sequence, never
// past the buffer), so hostile log lines cannot overflow a buffer and the
// cut keys stay as well-formed as the text they came from.
#pragma once

#include <cstddef>
#include <cstring>

#include "base/CharsetUtil.h"
#include "base/FixedStrMapKeyString.h"

// Appends up to nPart bytes of pcsz behind the nLen bytes already in pBuf
// (nSize bytes, nLen < nSize), cut on a whole character when it does not
// fit; pBuf stays NUL-terminated. Returns the new length; bCut tells whether
// part of the text was left out.
inline size_t fn_n_AppendKeyPart(char* pBuf, size_t nSize, size_t nLen, const char* pcsz, size_t nPart, bool& bCut) {
    const size_t nRoom = nSize - 1 - nLen;
    const size_t n = nPart <= nRoom ? nPart : fn_n_UTF8CutLen(pcsz, nPart, nRoom);
    bCut = n < nPart;
    std::memcpy(pBuf + nLen, pcsz, n);
    nLen += n;
    pBuf[nLen] = '\0';
    return nLen;
}

// pcszFirst, then (when pcszSecond is not null) chSep and pcszSecond, into
// pBuf; a first part that has to be cut ends the key. Returns the length.
inline size_t fn_n_JoinKey(char* pBuf, size_t nSize, const char* pcszFirst, char chSep, const char* pcszSecond) {
    bool bCut = false;
    size_t n = fn_n_AppendKeyPart(pBuf, nSize, 0, pcszFirst, std::strlen(pcszFirst), bCut);
    if (bCut || !pcszSecond || n + 1 >= nSize) return n;
    pBuf[n++] = chSep;
    pBuf[n] = '\0';
    return fn_n_AppendKeyPart(pBuf, nSize, n, pcszSecond, std::strlen(pcszSecond), bCut);
}

// Whether the NUL-terminated pcszText is exactly the map key: the check by
// which an entry kept from an earlier record is reused instead of a lookup.
// Reads no byte of the text past its end.
inline bool fn_b_IsKeyText(const CFixedStrMapKeyString& key, const char* pcszText) {
    const size_t n = static_cast<size_t>(key.mfn_n_GetLength());
    return std::strncmp(key.c_str(), pcszText, n) == 0 && pcszText[n] == '\0';
}
// The same for a text whose length is known (nText; kUnknownLength of
// CKFieldPrepared when it is not): lengths first, then the bytes.
inline bool fn_b_IsKeyText(const CFixedStrMapKeyString& key, const char* pcszText, uint16_t nText) {
    if (nText == 0xFFFF) return fn_b_IsKeyText(key, pcszText);
    return static_cast<size_t>(key.mfn_n_GetLength()) == nText && std::memcmp(key.c_str(), pcszText, nText) == 0;
}
