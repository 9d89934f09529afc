// Selection panels: the input is a saved value and a rows text, restored into a panel of the
// style the first byte picks and written back; the range texts go through the exit ordering.
#include <cstddef>
#include <cstdint>

#include "controls/SelectPnl.h"
#include "platform/Forms.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static krv::TForm* form = krv::Create<krv::TForm>(nullptr);
    krv::fuzz::InputReader in(data, size);
    const uint8_t style = in.Byte(), value = in.Byte(), date = in.Byte();
    const std::string rowsText = in.Text();
    const std::string dateSign = in.Text();
    const std::string saved = in.Rest();

    auto* panel = krv::Create<krv::TSelectPanel>(form);
    panel->SetParent(form);
    panel->SetStyle(krv::TSelectStyle(style % 3));
    panel->SetValueType(krv::TValueType(value % 6));
    panel->SetDateType(krv::TDateType(date % 6));
    panel->SetDateSign(dateSign);
    try {
        panel->RestoreSaveValue(saved);
    } catch (const krv::Exception&) {
    }
    panel->OrderRange();
    panel->SaveValue();
    panel->ServerValue();
    try {
        panel->LoadRowsText(rowsText);
    } catch (const krv::Exception&) {
    }
    panel->RowsText();
    panel->Free();

    krv::RowsFromText(rowsText);
    krv::DateNumber(saved, krv::TDateType(date % 6), dateSign, "");
    return 0;
}
