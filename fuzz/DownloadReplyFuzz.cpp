// Feeds arbitrary bytes as a server's reply texts (a listed name, an MDTM
// reply, a response header, an address) to the download helpers: a local
// name is always one safe path component, a shown address never keeps an
// account before its host.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "loginput/DownloadUtil.h"
#include "loginput/FTPClient.h"
#include "loginput/HTTPURLStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string s(reinterpret_cast<const char*>(data), size);
    fn_b_IsSafePathComponent(s);
    CKTime t;
    fn_b_TranFTPTime2UnixTime(s.c_str(), t);

    CDownloadNamer namer;
    const std::string local = namer.mfn_s_LocalName(s);
    if (!fn_b_IsSafePathComponent(local)) abort();
    if (!fn_b_IsSafePathComponent(namer.mfn_s_LocalName(s + "/x"))) abort();

    const std::string shown = fn_s_HideAccount("http://user:pw@" + s);
    if (shown.rfind("http://user:pw@", 0) == 0) abort();
    fn_s_MaskAccount(s, "user", "pw");

    static CHTTPURLStream stream;
    const size_t colon = s.find(':');
    const std::string name = s.substr(0, colon == std::string::npos ? s.size() : colon);
    const std::string value = colon == std::string::npos ? std::string() : s.substr(colon + 1);
    stream.httpHeader(name.c_str(), value.c_str());
    return 0;
}
