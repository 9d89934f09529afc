// XML answers whose head is repaired before parsing: the repaired text starts with a declaration,
// a second repair changes nothing, and the repaired text then loads (or is refused) cleanly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/SysUtils.h"
#include "runtime/WebServiceXml.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    krv::fuzz::InputReader in(data, size);
    const std::string text = in.Rest();
    const std::string once = krv::NormaliseXmlHeader(text);
    if (!krv::SameText(once.substr(0, 5), "<?xml")) abort();
    if (krv::NormaliseXmlHeader(once) != once) abort();
    krv::XmlDocument doc = krv::LoadXmlText(text);
    if (krv::XmlNode root = doc.DocumentElement()) {
        root.XmlA();
        krv::GetXmlAttr(root, "ID");
        try {
            krv::FindOrAddNode(root, "Msg", false);
        } catch (const krv::EXmlError&) {
        }
    }
    return 0;
}
