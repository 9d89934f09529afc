// Language packages: the input is a package file, applied to a small form of the kinds of
// controls packages retitle, and read for a message as the message lookup does.
#include <cstddef>
#include <cstdint>

#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "runtime/LangCommon.h"
#include "runtime/LanguageController.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The form is named frmFuzz. It holds a button, an edit, a label, a combo with two items and a
// list view with one column, each named and parented to the form.
krv::TForm* MakeForm() {
    auto* form = krv::Create<krv::TForm>(nullptr);
    form->SetName("frmFuzz");
    auto place = [form](auto* control, const char* name) {
        control->SetName(name);
        control->SetParent(form);
    };
    place(krv::Create<krv::TButton>(form), "btnOK");
    place(krv::Create<krv::TEdit>(form), "edName");
    place(krv::Create<krv::TLabel>(form), "lblName");
    auto* combo = krv::Create<krv::TComboBox>(form);
    place(combo, "cboKind");
    combo->Items()->Add("one");
    combo->Items()->Add("two");
    auto* list = krv::Create<krv::TListView>(form);
    place(list, "lvRows");
    list->Columns()->Add()->SetCaption("A");
    return form;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The form is static, so it is built once. Each package is then applied to the form as earlier
    // packages left it.
    static krv::TForm* form = MakeForm();
    // This lambda runs once. It installs a settings reader that returns settings whose HomeFolder
    // is the scratch folder, whatever the design type.
    static const bool settings = [] {
        krv::TLangSettings s;
        s.HomeFolder = krv::fuzz::ScratchFolder();
        krv::SetLangSettingsReader([s](krv::TDesignType) { return s; });
        return true;
    }();
    (void)settings;
    const std::string package = std::string(reinterpret_cast<const char*>(data), size);
    const std::string path = krv::fuzz::WriteScratchFile("MultiLanguage/CHS/frmFuzz.Lng", package);
    krv::XmlDocument doc;
    // Only text that loads as XML is applied. A krv::Exception from reading it into the form is
    // swallowed.
    if (doc.Load(path)) {
        try {
            krv::TLangReader reader(doc);
            reader.ReadComponent(form);
        } catch (const krv::Exception&) {
        }
    }
    // The message lookup runs whether or not the package loaded.
    krv::ReadLangMessage(false, "frmFuzz", "Msg001", "default");
    return 0;
}
