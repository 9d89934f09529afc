// The portal's answer to the user list, as the receivers dialog reads it: whatever the text, the
// parser either refuses it or yields users, and the picker shows exactly those users, in order, with
// the selection on the first one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/KrNotify.h"
#include "forms/PortalUser.h"
#include "platform/Grids.h"
#include "platform/SysUtils.h"
#include "runtime/WebServiceXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static krv::TfrmPortalUser* picker = krv::Create<krv::TfrmPortalUser>(nullptr);
    const std::string answer(reinterpret_cast<const char*>(data), size);
    std::vector<krv::TPortalUser> users;
    try {
        users = krv::ReadPortalUsers(krv::LoadXmlText(answer));
    } catch (const krv::Exception&) {
        return 0;  // the dialog reports a refused answer as a portal error
    }
    picker->ShowUsers(users);
    if (picker->grUser->RowCount() != int(users.size()) + 1) abort();
    for (size_t i = 0; i < users.size(); ++i) {
        const int row = int(i) + 1;
        if (picker->grUser->Cells(0, row) != users[i].id || picker->grUser->Cells(1, row) != users[i].name) abort();
    }
    if (!users.empty() && picker->SelectedUser().id != users.front().id) abort();
    return 0;
}
