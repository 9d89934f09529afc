// The codes a selection panel's server value lets through.
#include "server/AssetSelection.h"

#include <gtest/gtest.h>

#include <string>

namespace krv {
namespace {

// Builds the list form: the leading "\x05" element that the list cases use, followed by one
// element per row.
Variant Rows(std::initializer_list<Variant> rows) {
    std::vector<Variant> value{Variant("\x05")};
    value.insert(value.end(), rows.begin(), rows.end());
    return VarArrayOf(std::move(value));
}

TEST(AssetSelectionTest, RangesListsAndExclusions) {
    // Each case's `taken` string gives Y or N for these four codes, in this order.
    const std::string codes[] = {"01", "02", "03", "10"};
    const struct {
        const char* what;
        Variant value;
        const char* taken;  // one letter per code above
    } cases[] = {
        {"empty", Variant(), "YYYY"},
        {"empty text", Variant(" "), "YYYY"},
        {"range", VarArrayOf({"\x04", "02", "03"}), "NYYN"},
        {"range compares bytes", VarArrayOf({"\x04", "1", "9"}), "NNNY"},
        {"open begin", VarArrayOf({"\x04", "", "02"}), "YYNN"},
        {"open end", VarArrayOf({"\x04", " 03 ", ""}), "NNYY"},
        {"blank range", VarArrayOf({"\x04", "", ""}), "YYYY"},
        {"list", Rows({VarArrayOf({"01", "办公"}), VarArrayOf({"10"})}), "YNNY"},
        {"list with an exclusion", Rows({VarArrayOf({"01"}), VarArrayOf({"02"}), VarArrayOf({"!02"})}), "YNNN"},
        {"exclusions alone", Rows({VarArrayOf({"!01"}), VarArrayOf({"! 03"})}), "NYNY"},
        {"empty list", Rows({}), "YYYY"},
        {"blank rows", Rows({VarArrayOf({""}), VarArrayOf({"!"})}), "YYYY"},
        {"rows as plain values", Rows({Variant("03")}), "NNYN"},
    };
    for (const auto& c : cases) {
        // The second argument is the condition's name, which refusals put at the start of their
        // message.
        const TCodeSelection selection = TCodeSelection::FromServerValue(c.value, "类别");
        std::string taken;
        for (const std::string& code : codes) taken += selection.Contains(code) ? "Y" : "N";
        EXPECT_EQ(taken, c.taken) << c.what;
    }
}

TEST(AssetSelectionTest, ValuesOfNoKnownFormAreRefusedNamingTheCondition) {
    // Refused values include plain text, an integer, an unknown leading element, a range with one
    // bound, a two-dimensional array, an empty array and a bound with no text.
    for (const Variant& value : {Variant("01"), Variant(3), VarArrayOf({"x", "01"}), VarArrayOf({"\x04", "01"}),
                                 VarArrayCreate(0, 1, 0, 1), VarArrayOf({}),
                                 VarArrayOf({"\x04", Variant::FromDate(1e300), ""})}) {
        try {
            TCodeSelection::FromServerValue(value, "资产类别");
            ADD_FAILURE() << "taken: " << value.TypeName();
        } catch (const ESelectionError& e) {
            // rfind(…, 0) == 0 checks that the message begins with the condition's name.
            EXPECT_EQ(std::string(e.what()).rfind("资产类别", 0), 0u) << e.what();
        }
    }
}

}  // namespace
}  // namespace krv
