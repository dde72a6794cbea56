/*
 * Draws progress as one line overwritten in place: a position becomes a percentage, is padded over
 * what remains of a longer previous text, and ends in a carriage return. In plain mode positions
 * draw nothing. Drawn or not, each position also gives the CPU limiter its turn, which mfn_b_Init
 * has to start beforehand.
 */
#include "app/ConsoleProgress.h"

#include <cstring>

#include "app/EventLogManager.h"

bool CConsoleProgressCallback::mfn_b_Init() {
    m_iPrevLen = 0;
    m_sStatusText.clear();
    m_llHigh = m_llLow = m_llPos = m_llPercent = 0;
    if (m_pLimitor) m_pLimitor->mfn_v_Start(m_dCPUShare);
    return true;
}

void CConsoleProgressCallback::WriteLine(const std::string& sText, const char* pcszEnd) {
    char blanks[256];
    // After a 20-byte text, a 5-byte one gets 15 blanks; 255 is the limit because blanks[n] holds
    // the terminator.
    int n = m_iPrevLen - static_cast<int>(sText.size());
    if (n > 255) n = 255;
    if (n < 0) n = 0;
    memset(blanks, ' ', static_cast<size_t>(n));
    blanks[n] = '\0';
    fprintf(m_pOut, "%s%s%s", sText.c_str(), blanks, pcszEnd);
    fflush(m_pOut);
    m_iPrevLen = static_cast<int>(sText.size());
}

void CConsoleProgressCallback::mfn_v_SetPos(long long llPos) {
    m_llPos = llPos;
    if (m_bPlain) {
        if (m_pLimitor) m_pLimitor->mfn_v_Limit();
        return;
    }
    long long range = m_llHigh - m_llLow;
    std::string line;
    // An empty or reversed range counts as finished, which also keeps zero out of the division
    // below.
    if (range <= 0) {
        line = "100%";
    } else {
        long long done = llPos < m_llLow ? 0 : llPos - m_llLow;
        if (done > range) done = range;
        // 128-bit product: a range near 2^63 must not overflow done * 100.
        m_llPercent = static_cast<long long>(static_cast<__int128>(done) * 100 / range);
        line = fn_s_Format("%2lld%% %s", m_llPercent, m_sStatusText.c_str());
    }
    WriteLine(line, "\r");
    if (m_pLimitor) m_pLimitor->mfn_v_Limit();
}

void CConsoleProgressCallback::mfn_v_Done() {
    if (m_bPlain) m_iPrevLen = 0;
    WriteLine("Done.", "\n");
}

void CConsoleProgressCallback::mfn_v_OutputText(const std::string& sText) {
    if (m_bPlain) {
        fprintf(m_pOut, "%s\n", sText.c_str());
        fflush(m_pOut);
        return;
    }
    WriteLine(sText, "\r");
}
