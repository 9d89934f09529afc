// Ini files: the input is the file, read as a plain ini file and as the client settings file of
// an installation whose registry key points at the scratch folder.
#include <cstddef>
#include <cstdint>

#include "platform/IniFiles.h"
#include "platform/Registry.h"
#include "runtime/CorvantisINI.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void PointRegistryAtScratch() {
    std::string home = krv::fuzz::ScratchFolder();
    std::string file = krv::fuzz::WriteScratchFile(
        "registry.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\KRV\\Corvantis]\r\n"
                        "\"ClientPath\"=\"" + home + "\"\r\n\"ProfileType\"=\"0\"\r\n");
    krv::SetRegistryFilePath(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (PointRegistryAtScratch(), true);
    (void)ready;
    const std::string path = krv::fuzz::WriteScratchFile(
        "CorvantisC.ini", std::string(reinterpret_cast<const char*>(data), size));
    krv::TIniFile ini(path);
    for (const std::string& section : ini.ReadSections()) {
        ini.ReadSectionValues(section);
        for (const std::string& key : ini.ReadSection(section)) {
            ini.ReadString(section, key, "");
            ini.ReadInteger(section, key, -1);
            ini.ReadBool(section, key, true);
        }
    }
    krv::TCorvantisIniC settings;
    return 0;
}
