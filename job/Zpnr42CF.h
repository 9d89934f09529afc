// The automatic depreciation and amortisation job form: the job's conditions on the batch form.
// It adds the controls of the first option page, their defaults and checks, the six job options it
// sends to the server and the F2 lookups of its fields; everything else is the batch form's.
#pragma once

#include <string>

#include "forms/BaseBatchCF.h"

namespace krv {

class TDBLabel;
class TF2Button;
class TKrRadioGroup;
class TSelectPanel;

class TfrmZpnr42 : public TfrmBaseBatch {
    KRV_CLASS(TfrmZpnr42)
    explicit TfrmZpnr42(TComponent* owner);

    // Option slots this form fills itself, ahead of the batch form's.
    static constexpr int kOwnOptionCount = 6;

    void InitProgramSettings() override;
    bool Initialize(const Variant& params) override;
    bool GetOptionTexts(Variant& texts, int count) override;
    bool GetOptionValues(Variant& values, int count) override;
    void HandleLookupKey(Word& key, TWinControl* control) override;
    bool AfterSchemeOpened() override;

    // ---- published handlers -------------------------------------------------------------------
    void FormCreate(TObject* sender);
    void ed04Exit(TObject* sender);

    // The document type in ed04 exists among the depreciation voucher types: its name goes to
    // lbl04_1. Otherwise message E 100007, CheckFailed and the focus back on ed04. An empty ed04
    // only clears the name. True when the type was found (or not asked, for an empty field).
    bool CheckDocumentType();

    // ---- components ---------------------------------------------------------------------------
    TDBLabel* lbl01 = nullptr;
    TMaskEdit* me01 = nullptr;
    TKrRadioGroup* rg06 = nullptr;
    TSelectPanel* sp02 = nullptr;
    TSelectPanel* sp03 = nullptr;
    TDBLabel* lbl04 = nullptr;
    TEdit* ed04 = nullptr;
    TF2Button* btn04 = nullptr;
    TLabel* lbl04_1 = nullptr;
    TCheckBox* chk05 = nullptr;
    TLabel* Label1 = nullptr;

private:
    void BuildConditionPage();
    TSelectPanel* MakeSelectPanel(const char* name, const char* caption, const char* lookupHint,
                                  const char* lookupWindowHint);
    void MoveInheritedControls();
    // Lookup of a selection panel's part, or of ed04; nothing for other controls.
    void LookupCondition(TWinControl* control);
    void LookupDocumentType();
    // The panel the control is part of, or nullptr.
    TSelectPanel* PanelOf(TWinControl* control) const;
    // A validator row's element, as found text: "" when not found.
    std::string FindKeyElement(const std::string& table, const std::string& query, const Variant& keys, int index);
};

}  // namespace krv
