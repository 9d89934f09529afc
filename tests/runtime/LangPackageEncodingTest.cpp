// A language package whose bytes are not what its declaration (or its lack of one) says.
#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "runtime/LangCommon.h"
#include "tests/runtime/LangFixtures.h"

namespace krv {
namespace {

using test::ScopedLangSettings;
using test::SettingsFor;
using test::TempFolder;

// Saved in GB without a declaration: read as UTF-8 it would give garbled texts ("????"), so the
// package must not parse and the designed text applies, as for any package that does not parse.
TEST(LangPackageEncodingTest, GbPackageWithoutDeclarationDoesNotParse) {
    TempFolder home;
    home.Write("MultiLanguage/CHS/TfrmGb.Lng", "<Root><sOver Msg=\"作业完成\"/></Root>");  // GB bytes
    home.Write("MultiLanguage/CHS/TfrmGbDeclared.Lng",
               "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><sOver Msg=\"作业完成\"/></Root>");
    ScopedLangSettings settings(SettingsFor("936", "936", "936", home.Path()));
    EXPECT_EQ(ReadLangMessage(false, "TfrmGb", "sOver", "默认"), "默认");
    EXPECT_EQ(ReadLangMessage(false, "TfrmGbDeclared", "sOver", "默认"), "作业完成");
}

}  // namespace
}  // namespace krv
