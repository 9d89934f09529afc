// The receivers of a job's completion notice: the dialog in which the user edits them, the
// receivers document that carries them, and the lookup of system or portal users.
//
// The receivers document: a GB2312 declaration directly followed by <Root> with one empty element
// R1, R2 ... per receiver carrying ID, Name, Mob, Mail, Type and Msg ("Y"/"N" for message, SMS and
// e-mail). A list without receivers is the single letter "N".
#pragma once

#include <string>
#include <vector>

#include "forms/KRForm.h"
#include "forms/PortalUser.h"
#include "platform/XmlDom.h"

namespace krv {

class TBitBtn;
class TListBox;
class TStringAlignGrid;
class TfrmBaseGene;

// The grid's columns.
enum TReceiverColumn : int {
    rcId, rcName, rcMobile, rcMail, rcType, rcByMessage, rcBySms, rcByMail, rcColumnCount
};

class TfrmNotify : public TKRForm {
    KRV_CLASS(TfrmNotify)
    explicit TfrmNotify(TComponent* owner);

    TStringAlignGrid* grReceive = nullptr;
    // Hidden lists: the two type texts (system user, portal user) and the hint of column 0.
    TListBox* lstType = nullptr;
    TListBox* lstHint = nullptr;
    TBitBtn* BitBtn1 = nullptr;  // OK
    TBitBtn* BitBtn2 = nullptr;  // Cancel

    // The portal switch and service address handed over by the options form.
    void SetPortal(const std::string& portalSwitch, const std::string& portalAddress);
    // The receivers document built at OK.
    std::string Answer;

    // Fills the grid from a receivers document; anything that does not read leaves one empty row.
    void LoadReceivers(const std::string& document);
    // The receivers document of the grid's rows with a receiver id, or "N" when there is none.
    std::string BuildReceivers() const;
    // The one type this dialog offers: portal users when the portal is in use, else system users.
    std::string TypeText() const;
    // The portal's answer text listing its users, parsed into `document`; empty when there is no
    // service address, when the call failed or the portal reported an error (the user has then
    // been told).
    std::string RequestPortalUsers(XmlDocument& document);
    // The portal request for the options form's user and company.
    std::string PortalRequest() const;

    void FormCreate(TObject* sender);
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
    void grReceiveKeyDown(TObject* sender, Word& key, TShiftState shift);
    void grReceiveShowHintCell(TObject* sender, int col, int row, std::string& hint);
    void grReceiveEditButtonClick(TObject* sender);
    void BitBtn1Click(TObject* sender);

private:
    bool PortalInUse() const;
    TfrmBaseGene* OptionsForm() const;
    // Fills the current row with a chosen receiver and ticks the message box.
    void PickReceiver();
    void PickSystemUser();
    void PickPortalUser();
    void FillCurrentRow(const std::vector<std::string>& values);
    void ClearRow(int row);
    void ShowPortalError(const std::string& detail);

    std::string portalSwitch_;
    std::string portalAddress_;
};

// The users listed in a portal answer, in order; records without an id are passed over.
std::vector<TPortalUser> ReadPortalUsers(const XmlDocument& answer);

// The portal's locale name for a system code page: "zh_CN" (936), "zh_TW" (950), else "ch_US".
std::string PortalLocale(const std::string& systemCodePage);

// Lets the user edit the receivers in the modal dialog owned by the options form; the new
// receivers document, or the given one when the user cancels.
std::string EditReceivers(TfrmBaseGene* owner, const std::string& document, const std::string& portalSwitch,
                          const std::string& portalAddress);

}  // namespace krv
