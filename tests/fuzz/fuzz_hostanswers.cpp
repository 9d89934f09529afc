// Values the host and the application server hand to a job form, of any shape: the input is one
// encoded variant, given to the form as a preset package, as the server's rights answer, as the
// lookup window's answer for a selection panel's list and edit, and as the validator's rows.
// Nothing may raise but a preset package whose mode or by-name flag has no usable kind (the
// controller turns that into a failed status); the package is kept as handed over, and rights of
// fewer than six elements leave no data scope.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "controls/SelectPnl.h"
#include "forms/BaseGene.h"
#include "platform/Dialogs.h"
#include "platform/Dispatch.h"
#include "platform/Forms.h"
#include "platform/VariantCodec.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

struct Peers {
    krv::Variant answer;
};

Peers& Answers() {
    static Peers peers;
    return peers;
}

krv::DispatchPtr AnsweringService() {
    auto service = std::make_shared<krv::DispatchObject>();
    service->RegisterMethod("F2GetData", [](std::vector<krv::Variant>&) { return Answers().answer; });
    for (const char* method : {"QueryData", "CheckValue"})
        service->RegisterMethod(method, [](std::vector<krv::Variant>& args) {
            args.at(4) = Answers().answer;
            return krv::Variant(true);
        });
    return service;
}

struct Form {
    krv::TfrmBaseGene* form = nullptr;
    krv::TSelectPanel* list = nullptr;
    krv::TSelectPanel* range = nullptr;
};

const Form& TheForm() {
    static const Form f = [] {
        Form made;
        made.form = krv::Create<krv::TfrmBaseGene>(nullptr);
        for (krv::TSelectPanel** panel : {&made.list, &made.range}) {
            *panel = new krv::TSelectPanel(made.form);
            (*panel)->SetParent(made.form->tsOption1);
        }
        made.list->SetName("spList");
        made.list->SetStyle(krv::sp_Discrete);
        made.range->SetName("spRange");
        const krv::Variant service(AnsweringService());
        made.form->LookupService = service;
        made.form->ValidatorService = service;
        return made;
    }();
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    krv::fuzz::InputReader in(data, size);
    const bool allColumns = in.Byte() & 1;
    krv::Variant value;
    try {
        value = krv::DecodeVariant(in.Rest());
    } catch (const std::exception&) {
        return 0;
    }
    const Form& f = TheForm();
    krv::HeadlessDialogDriver().Reset();
    Answers().answer = value;

    try {
        f.form->ApplyPresetPackage(value);
    } catch (const std::exception&) {
        // A mode or a by-name flag of no usable kind: the controller answers the host -1.
    }
    Require(krv::EncodeVariant(f.form->PresetPackage) == krv::EncodeVariant(value));

    f.form->ApplyUserRights(value);
    if (!f.form->DataScope.empty()) Require(value.IsArray() && value.ElementCount() >= 6);

    f.list->ClearRows();
    f.form->LookupIntoPanel(f.list->ListBox(), "ASTMB", "01", krv::Variant(), "", allColumns);
    if (!krv::VarIsNonEmptyArray(value)) Require(f.list->Items()->Count() == 0);
    f.form->LookupIntoPanel(f.range->edBegin(), "ASTMB", "01", krv::Variant(), "", allColumns);

    krv::Variant result;
    Require(f.form->ValidateKey("ASTMB", "01", krv::VarArrayOf({"K"}), result, 1, "E"));
    krv::Variant rows;
    Require(f.form->QueryValidator("ASTMB", "01", krv::VarArrayOf({"K"}), rows, true));
    return 0;
}
