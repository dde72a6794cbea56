// Analysis options of the program-wide option set, section "analyze": file
// name case, URL parameters, tracked-file limit, visit-path depth, CPU share
// and the data save factor. Read directly as members by the analysis engine,
// the store's trimming and the CPU limiter.
#pragma once

class CConfigNode;

class CAnalyzeOption {
public:
    CAnalyzeOption() = default;
    CAnalyzeOption(const CAnalyzeOption&) = default;
    CAnalyzeOption& operator=(const CAnalyzeOption&) = default;
    virtual ~CAnalyzeOption() = default;

    // Lowest and highest CPU share and data save factor a load accepts.
    static constexpr double kMinCPUPercent = 0.05;
    static constexpr double kMaxCPUPercent = 1.0;
    static constexpr int kMinDataSaveFactor = 1;
    static constexpr int kMaxDataSaveFactor = 100;

    void mfn_v_Reset() { *this = CAnalyzeOption(); }
    // Keys in save order, each required; the first missing one gives false
    // (fields read before keep their new values). After a full load the CPU
    // share is clamped to 0.05..1.0 and the data save factor to 1..100.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    bool m_bConvertFileNameToLowCase = false;  // "converfilenametolowcase"
    bool m_bIgnoreParameter = true;  // "ignoreparameter"
    int m_iTrackFileLimit = 100;  // "trackfilelimit"
    int m_iMaxPathDepth = 20;  // "maxpathdepth"
    // Trimmed day tables keep their first item count times this factor.
    int m_iDataSaveFactor = 2;  // "datasavefactor"
    // Share of one processor a run may use, 0.05 to 1.0.
    double m_dCPUPercent = 1.0;  // "cpupercent", written "%f"
};
