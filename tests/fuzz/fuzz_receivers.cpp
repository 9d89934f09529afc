// The receivers dialog's document: whatever the text, loading it leaves at least one data row, and
// the document built from the grid loads back to the rows that carry a receiver id, in order, and
// builds again to the same document. The first byte picks whether the portal is in use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/KrNotify.h"
#include "platform/StringAlignGrid.h"
#include "platform/SysUtils.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The data rows, each its cells joined with a separator no cell can hold.
std::vector<std::string> Rows(const krv::TfrmNotify& dialog, bool withIdOnly) {
    std::vector<std::string> rows;
    for (int row = dialog.grReceive->FixedRows(); row < dialog.grReceive->RowCount(); ++row) {
        if (withIdOnly && krv::Trim(dialog.grReceive->Cells(krv::rcId, row)).empty()) continue;
        std::string cells;
        for (int col = 0; col < krv::rcColumnCount; ++col) cells += dialog.grReceive->Cells(col, row) + '\0';
        rows.push_back(cells);
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static krv::TfrmNotify* dialog = krv::Create<krv::TfrmNotify>(nullptr);
    krv::fuzz::InputReader in(data, size);
    const bool portal = in.Byte() & 1;
    const std::string document = in.Rest();
    dialog->SetPortal(portal ? "Y" : "N", portal ? "http://127.0.0.1:9/portal" : "");

    dialog->LoadReceivers(document);
    if (dialog->grReceive->RowCount() < 2) abort();
    const std::vector<std::string> kept = Rows(*dialog, true);
    const std::string built = dialog->BuildReceivers();
    if ((built == "N") != kept.empty()) abort();

    dialog->LoadReceivers(built);
    if (kept.empty() ? dialog->grReceive->RowCount() != 2 : Rows(*dialog, false) != kept) abort();
    if (dialog->BuildReceivers() != built) abort();
    return 0;
}
