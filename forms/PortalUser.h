// The picker of portal users: a list of ids and names, OK or Cancel.
#pragma once

#include <string>
#include <vector>

#include "forms/KRDialogCF.h"

namespace krv {

class TButton;
class TStringGrid;

struct TPortalUser {
    std::string id;
    std::string name;
};

class TfrmPortalUser : public TfrmKRDialog {
    KRV_CLASS(TfrmPortalUser)
    explicit TfrmPortalUser(TComponent* owner);

    TStringGrid* grUser = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;

    // One row per user below the heading row.
    void ShowUsers(const std::vector<TPortalUser>& users);
    // The selected row's id and name.
    TPortalUser SelectedUser() const;
};

// Shows the picker with the users, owned by `owner`; true with the chosen user when the user
// confirmed with OK. Without users there is nothing to choose: false.
bool ChoosePortalUser(TComponent* owner, const std::vector<TPortalUser>& users, TPortalUser& chosen);

}  // namespace krv
