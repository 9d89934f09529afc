/*
 * Shows portal users as id/name rows under a heading row in a modal picker and returns the
 * selected row. ChoosePortalUser creates the picker and fills it with ShowUsers before running it
 * modally. It reads SelectedUser only when OK closed the picker and there was at least one user,
 * then frees the picker.
 */
#include "forms/PortalUser.h"

#include "platform/CreateControl.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"
#include "platform/TypInfo.h"

namespace krv {

const TClassInfo& TfrmPortalUser::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TfrmPortalUser>("TfrmPortalUser", TfrmKRDialog::StaticClassInfo()).Creatable().Build();
    return info;
}

namespace {

// All buttons share top 391 and a 75x25 size. The modal result alone closes the picker, so no
// click handler is needed.
TButton* MakeButton(TfrmPortalUser* form, const char* name, const char* caption, int left, TModalResult result) {
    TButton* button = CreateControl<TButton>(form, form, name, left, 391, 75, 25);
    button->SetCaption(caption);
    button->SetModalResult(result);
    return button;
}

}  // namespace

TfrmPortalUser::TfrmPortalUser(TComponent* owner) : TfrmKRDialog(owner) {
    SetName("frmPortalUser");
    // The dialog base replaces it with the owner's caption on creation.
    SetCaption("Portal 用户信息查询");
    SetClientWidth(359);
    SetClientHeight(426);

    // The grid starts with only the heading row, not fixed; ShowUsers fixes it once there are
    // users.
    grUser = CreateControl<TStringGrid>(this, this, "grUser", 7, 8, 345, 361);
    grUser->SetColCount(2);
    grUser->SetRowCount(1);
    grUser->SetFixedCols(0);
    grUser->SetFixedRows(0);
    grUser->SetColWidths(0, 154);
    grUser->SetColWidths(1, 143);
    grUser->SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowSelect});
    grUser->SetCells(0, 0, "用户编号");
    grUser->SetCells(1, 0, "用户名称");
    grUser->SetTabOrder(0);

    btnOk = MakeButton(this, "btnOk", "确定", 190, mrOk);
    btnOk->SetDefault(true);
    btnOk->SetTabOrder(1);
    btnCancel = MakeButton(this, "btnCancel", "取消", 274, mrCancel);
    btnCancel->SetCancel(true);
    btnCancel->SetTabOrder(2);
}

void TfrmPortalUser::ShowUsers(const std::vector<TPortalUser>& users) {
    // A heading row that is fixed would keep a row of users shown before from going.
    grUser->SetFixedRows(0);
    // Three users give four rows, with the users in rows 1 to 3.
    grUser->SetRowCount(static_cast<int>(users.size()) + 1);
    for (size_t i = 0; i < users.size(); ++i) {
        grUser->SetCells(0, static_cast<int>(i) + 1, users[i].id);
        grUser->SetCells(1, static_cast<int>(i) + 1, users[i].name);
    }
    // The heading row scrolls with the users; the selection starts on the first user.
    if (!users.empty()) {
        grUser->SetFixedRows(1);
        grUser->SetRow(1);
    }
}

TPortalUser TfrmPortalUser::SelectedUser() const {
    // Reads the grid's current row. With no users that is the heading row, which is why
    // ChoosePortalUser does not read it then.
    return {grUser->Cells(0, grUser->Row()), grUser->Cells(1, grUser->Row())};
}

bool ChoosePortalUser(TComponent* owner, const std::vector<TPortalUser>& users, TPortalUser& chosen) {
    auto* picker = Create<TfrmPortalUser>(owner);
    picker->ShowUsers(users);
    // OK on an empty list counts as no choice.
    const bool confirmed = picker->ShowModal() == mrOk && !users.empty();
    if (confirmed) chosen = picker->SelectedUser();
    picker->Free();
    return confirmed;
}

}  // namespace krv
