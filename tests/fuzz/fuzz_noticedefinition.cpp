// A completion-notice definition (the MD007 text of the company database) as the batch form reads
// it: the input is the whole text. A refused definition comes back refused with a reason; an
// accepted one gives a receivers document that loads with Root as its root element, a body without
// surrounding blanks, and its third field as the subject.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "forms/BaseBatchCF.h"
#include "platform/XmlDom.h"
#include "runtime/LibStrs.h"
#include "runtime/WebServiceXml.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string md007(reinterpret_cast<const char*>(data), size);
    krv::TCompletionNotice notice;
    std::string reason;
    if (!krv::ParseNoticeDefinition(md007, notice, reason)) {
        Require(!reason.empty());
        return 0;
    }
    Require(StartsWith(notice.receivers, std::string(kDeclaration) + "<Root"));
    Require(EndsWith(notice.receivers, "</Root>") || EndsWith(notice.receivers, "/>"));
    const krv::XmlNode root = krv::LoadXmlDocument(notice.receivers).DocumentElement();
    Require(root && root.NodeNameA() == "Root");
    Require(notice.body == krv::Trim(notice.body));
    Require(notice.subject == krv::GetDelimitedItem(md007, "||", 3));
    return 0;
}
