// The generic form's routines: message id texts and program codes from module file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/BaseGeneU.h"

namespace krv {
namespace {

// ParseMessageId splits at ";" into a type, a number and arguments. Only a number of nonzero
// digits is marked as shown; a zero, negative, malformed or missing number is not.
TEST(BaseGeneU, MessageIdTextsAreTakenApart) {
    struct Case {
        const char* idText;
        const char* type;
        const char* number;
        bool shown;
        std::vector<std::string> firstArguments;
    };
    const Case cases[] = {
        {"E;000013;disk full", "E", "000013", true, {"disk full", ""}},
        {"I;-000004", "I", "000004", false, {"", ""}},
        {"W;000000", "W", "00000", false, {""}},
        {"E;000038; ", "E", "000038", true, {" ", ""}},  // a whole log shown again
        {"W;abc", "W", "bc", false, {""}},
        {"Q", "Q", "", false, {""}},
        {"E;000001;a;;c", "E", "000001", true, {"a", "", "c", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idText);
        const TMessageId id = ParseMessageId(c.idText);
        EXPECT_EQ(id.type, c.type);
        EXPECT_EQ(id.number, c.number);
        EXPECT_EQ(id.shown, c.shown);
        // However few fields the text has, the argument list is always padded to
        // kMessageArgumentCount.
        ASSERT_EQ(id.arguments.size(), size_t(kMessageArgumentCount));
        for (size_t i = 0; i < c.firstArguments.size(); ++i) EXPECT_EQ(VarToStr(id.arguments[i]), c.firstArguments[i]);
    }
}

TEST(BaseGeneU, FieldsPastTheTenthArgumentStayJoinedInIt) {
    // Once the tenth argument is reached, the remaining fields are not split again: "10;11;12"
    // stays one value.
    const TMessageId id = ParseMessageId("E;000001;1;2;3;4;5;6;7;8;9;10;11;12");
    EXPECT_EQ(VarToStr(id.arguments[8]), "9");
    EXPECT_EQ(VarToStr(id.arguments[9]), "10;11;12");
}

TEST(BaseGeneU, ProgramCodeDropsTheModuleLettersButKeepsSixCharacters) {
    struct Case {
        const char* fileName;
        bool library;
        const char* code;
    };
    const Case cases[] = {
        {"ABCD12C.dll", true, "ABCD12"}, {"zpnr42c.so", true, "zpnr42"}, {"ABC.dll", true, "ABC.dl"},
        {"ZPNR42CX", false, "ZPNR42"},   {"ZPNR42CX.exe", false, "ZPNR42"}, {"AB", false, "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(ProgramCodeOfFile(c.fileName, c.library), c.code);
        // Per these cases, a path ending in .dll or .so counts as a library, while no extension or
        // .exe does not.
        EXPECT_EQ(IsLibraryFileName(std::string("/opt/krv/") + c.fileName), c.library);
    }
}

TEST(BaseGeneU, MessageFallsBackToTextAndArgumentsWhenTheyDoNotFit) {
    EXPECT_EQ(FormatMessageText("%s of %s", {Variant("1"), Variant("2")}), "1 of 2");
    // Too few arguments, or a value of the wrong kind for its conversion, give the text, "\r", and
    // each argument followed by ";".
    EXPECT_EQ(FormatMessageText("%s of %s", {Variant("1")}), "%s of %s\r1;");
    EXPECT_EQ(FormatMessageText("%d", {Variant("x")}), "%d\rx;");
}

}  // namespace
}  // namespace krv
