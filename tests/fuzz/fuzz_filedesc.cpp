// The host's description of a server file: whatever the text, the stamp and the folder read from it
// are pieces of it, the folder ends at a path separator, and the archive name made from the folder
// is a ".zip" name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/SysUtils.h"
#include "runtime/KRDownLoadNewFileU.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    krv::fuzz::InputReader in(data, size);
    const std::string description = in.Rest();
    const krv::TServerFileDescription server = krv::ParseFileDescription(description);
    if (description.find(server.stamp) == std::string::npos) abort();
    if (description.find(server.serverFolder) == std::string::npos) abort();
    if (!server.serverFolder.empty() && !krv::IsPathDelimiter(server.serverFolder.back())) abort();
    const std::string archive = krv::RemoteArchiveName(server.serverFolder, "abcS.dll");
    if (archive.size() < 4 || archive.compare(archive.size() - 4, 4, ".zip") != 0) abort();
    krv::IsNetworkPath(server.serverFolder);
    return 0;
}
