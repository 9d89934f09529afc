// XML documents: the first byte picks how the input is loaded (a file with its own encoding,
// narrow text of a code page, wide text); a loaded document is then walked as its readers do.
#include <cstddef>
#include <cstdint>

#include "platform/XmlDom.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void Walk(const krv::XmlDocument& doc) {
    krv::XmlNode root = doc.DocumentElement();
    root.Text();
    doc.Xml();
    // Every element once, through an explicit stack (the input decides the depth).
    std::vector<krv::XmlNode> pending{doc.Node()};
    size_t visited = 0;
    while (!pending.empty() && visited++ < 5000) {
        krv::XmlNode node = pending.back();
        pending.pop_back();
        node.NodeName();
        node.TextA();
        for (int i = 0; i < node.AttributeCount(); ++i) node.Attribute(i).Text();
        krv::XmlNodeList children = node.ChildNodes();
        for (int i = 0; i < children.Length(); ++i) pending.push_back(children.Item(i));
    }
    try {
        root.SelectNodes("//*[@Caption]");
        root.SelectSingleNode("Msg/@Msg");
    } catch (const krv::EXmlError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    krv::fuzz::InputReader in(data, size);
    const uint8_t mode = in.Byte();
    const std::string text = in.Rest();
    krv::XmlDocument doc;
    bool loaded = false;
    switch (mode % 4) {
        case 0: loaded = doc.Load(krv::fuzz::WriteScratchFile("document.xml", text)); break;
        case 1: loaded = doc.LoadXml(text, 936); break;
        case 2: loaded = doc.LoadXml(text, 950); break;
        default: {
            std::u16string wide(text.size() / 2, u'\0');
            for (size_t i = 0; i < wide.size(); ++i)
                wide[i] = char16_t(uint8_t(text[2 * i]) | uint8_t(text[2 * i + 1]) << 8);
            loaded = doc.LoadXml(wide);
        }
    }
    if (loaded) Walk(doc);
    return 0;
}
