// Registry exports: the input is the file; every key is opened and every value read.
#include <cstddef>
#include <cstdint>

#include "platform/Registry.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void ReadTree(krv::TRegistry& registry, const std::string& path, int depth) {
    if (depth > 8 || !registry.OpenKeyReadOnly(path)) return;
    for (const std::string& name : registry.GetValueNames()) {
        try {
            registry.ReadString(name);
            registry.ReadWideString(name);
        } catch (const krv::Exception&) {
        }
        try {
            registry.ReadInteger(name);
        } catch (const krv::Exception&) {
        }
    }
    for (const std::string& sub : registry.GetKeyNames()) {
        ReadTree(registry, path + "\\" + sub, depth + 1);
        registry.OpenKeyReadOnly(path);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A new name each time, so that no reading of an earlier input can answer.
    static unsigned serial = 0;
    std::string file = krv::fuzz::WriteScratchFile("registry" + std::to_string(serial++) + ".reg",
                                                   std::string(reinterpret_cast<const char*>(data), size));
    krv::SetRegistryFilePath(file);
    for (krv::RegRoot root : {krv::RegRoot::LocalMachine, krv::RegRoot::CurrentUser}) {
        krv::TRegistry registry(root);
        ReadTree(registry, "", 0);
        ReadTree(registry, "Software\\KRV\\Corvantis", 0);
    }
    krv::SetRegistryFilePath("");
    std::filesystem::remove(file);
    return 0;
}
