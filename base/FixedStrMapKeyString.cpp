/*
 * Moves map keys to and from an archive as a length word, the text and a NUL; the key-object
 * functions wrap raw-buffer helpers that work without a key.
 */
#include "base/FixedStrMapKeyString.h"

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace {
constexpr const char* kUnit = "KArchive";
}  // namespace

void WriteMapKey(CKArchive& ar, const char* pText, uint64_t nLen) {
    if (nLen == 0 || !pText) {
        int n = 0;
        ar << n;
        return;
    }
    const uint64_t nMaxText = CKArchive::kMaxStringWord - 1;
    // The cut comes before the narrowing to int, and the word counts the NUL: 5 bytes give 6, 5000
    // give 4096.
    int n = static_cast<int>((nLen < nMaxText ? nLen : nMaxText) + 1);
    ar << n;
    ar.Write(pText, static_cast<unsigned int>(n - 1));
    ar << '\0';
}

void WriteString(CKArchive& ar, const CFixedStrMapKeyString& key) {
    WriteMapKey(ar, key.mfn_pcsz_GetText(), key.mfn_n_GetLength());
}

int fn_i_ReadArchiveKey(CKArchive& ar, char* pBuf) {
    if (!ar.GetFile()) {
        KVSA_DEBUG_ERROR_HERE();
        return -1;
    }
    int n = ar.ReadStringWord();
    if (n == 0) {
        pBuf[0] = '\0';
        return 0;
    }
    ar.Read(pBuf, static_cast<unsigned int>(n));
    pBuf[n] = '\0';
    // The word includes the NUL, so a written 6 yields 5 here; an earlier NUL ends the key sooner.
    return static_cast<int>(strnlen(pBuf, static_cast<size_t>(n)));
}

bool ReadString(CKArchive& ar, CFixedStrMapKeyString& key) {
    char buf[CKArchive::kMaxStringWord + 8];
    int n = fn_i_ReadArchiveKey(ar, buf);
    if (n < 0) return false;
    key.mfn_v_SetLoaded(buf, static_cast<uint64_t>(n));
    return true;
}
