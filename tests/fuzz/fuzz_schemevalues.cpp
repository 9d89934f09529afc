// A stored scheme's values text restored into a job form: the input is a date-style byte, a
// separator, a names list and the values text. Whatever is stored, the restore returns (true or
// false, never raising), what the form then holds captures and restores without error, and when
// its date fields hold dates (or nothing) the form shows after one round what it shows after the
// next. A stored date that is no date is written as it stands, and a date mask may reshape it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/SelectPnl.h"
#include "forms/BaseGene.h"
#include "forms/BaseGeneU.h"
#include "platform/CreateControl.h"
#include "platform/Mask.h"
#include "platform/Spin.h"
#include "platform/StdCtrls.h"
#include "runtime/LibStrs.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

constexpr const char* kAllEntries =
    "edDue.text;meMonth.text;spPeriod.style;spAssets.style;spChoice.style;chkFlag.checked;cboKind.itemindex;"
    "seCount.value;edNote.text;cboKind.style";

// The date fields' lines of a capture of kAllEntries are dates or blank.
bool HoldsDates(const std::string& captured) {
    const std::vector<std::string> lines = krv::SchemeValueLines(captured);
    const std::string separator(1, krv::kSaveFieldSep);
    const auto date = [](const std::string& ymd) { return krv::IsValidYmd(ymd); };
    return lines.size() > 2 && date(lines[0]) && (lines[1].empty() || date(lines[1] + "01")) &&
           date(krv::GetDelimitedItem(lines[2], separator, 2)) && date(krv::GetDelimitedItem(lines[2], separator, 3));
}

void ClearDates(krv::TfrmBaseGene* form) {
    for (const char* name : {"edDue", "meMonth"}) {
        auto* edit = static_cast<krv::TMaskEdit*>(form->FindComponent(name));
        edit->SetEditMask("");
        edit->SetText("");
    }
    auto* period = static_cast<krv::TSelectPanel*>(form->FindComponent("spPeriod"));
    period->SetEditMask("");
    period->SetBeginText("");
    period->SetEndText("");
}

template <class T>
T* Add(krv::TfrmBaseGene* form, const char* name) {
    return krv::CreateControl<T>(form, form->tsOption1, name);
}

krv::TfrmBaseGene* Form() {
    static krv::TfrmBaseGene* form = [] {
        auto* f = krv::Create<krv::TfrmBaseGene>(nullptr);
        Add<krv::TMaskEdit>(f, "edDue");
        Add<krv::TMaskEdit>(f, "meMonth");
        Add<krv::TSelectPanel>(f, "spPeriod");
        Add<krv::TSelectPanel>(f, "spAssets")->SetStyle(krv::sp_Discrete);
        Add<krv::TSelectPanel>(f, "spChoice")->SetStyle(krv::sp_UserChoice);
        Add<krv::TCheckBox>(f, "chkFlag");
        auto* kind = Add<krv::TComboBox>(f, "cboKind");
        for (const char* item : {"a", "b", "c"}) kind->Items()->Add(item);
        Add<krv::TSpinEdit>(f, "seCount");
        Add<krv::TEdit>(f, "edNote");
        f->SetDateFields("edDue,spPeriod");
        f->SetYearMonthFields("meMonth");
        return f;
    }();
    return form;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    krv::fuzz::InputReader in(data, size);
    krv::TfrmBaseGene* form = Form();
    form->SystemSettings["SYS001"] = std::to_string(in.Byte() % 6);
    form->SystemSettings["SYS002"] = in.Text();
    // A session keeps one date style: dates shown in an earlier input's style are cleared.
    ClearDates(form);
    const std::string names = in.Text();
    const std::string values = in.Rest();

    form->RestoreOptions(names, values);
    // The stored format is a fixed point of capture and restore.
    const std::string once = form->CaptureOptions(kAllEntries);
    Require(form->RestoreOptions(kAllEntries, once));
    if (HoldsDates(once)) Require(form->CaptureOptions(kAllEntries) == once);
    return 0;
}
