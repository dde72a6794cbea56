// Base of objects that keep the code and text of their last error (code 0 and
// an empty text: no error). Derived classes fill them when an operation fails.
#pragma once

#include <string>

class CProcessObj {
public:
    CProcessObj() = default;
    CProcessObj(const CProcessObj&) = default;
    CProcessObj& operator=(const CProcessObj&) = default;
    virtual ~CProcessObj() = default;

    int mfn_i_GetErrCode() const { return m_iErrCode; }
    std::string mfn_s_GetErrMsg() const { return m_sErrMsg; }
    void mfn_v_ClearErrStat() {
        m_iErrCode = 0;
        m_sErrMsg.clear();
    }

protected:
    void mfn_v_SetErrStat(int iCode, const std::string& sMsg) {
        m_iErrCode = iCode;
        m_sErrMsg = sMsg;
    }

    int m_iErrCode = 0;
    std::string m_sErrMsg;
};
