// A notice definition's MD007 text read into the notice row's texts, and definitions that cannot
// give one.
#include <gtest/gtest.h>

#include <string>

#include "forms/BaseBatchCF.h"

namespace krv {
namespace {

// Each case gives ParseNoticeDefinition an MD007 string, an XML part followed by "||"-separated
// fields, and compares the four texts it fills. In the first case, field 2 becomes the body with
// every [**********] marker removed and the outer blanks trimmed. Field 3 becomes the subject
// exactly as written, blanks included. The Receiver element becomes Root under the GB2312
// declaration, and the title comes from Title's Value attribute.
TEST(NoticeDefinitionTest, FieldsBecomeTheRowTexts) {
    struct Case {
        const char* name;
        std::string md007;
        std::string receivers, title, subject, body;
    };
    // Every expected receivers text starts with exactly this declaration, so the parser must write
    // the same declaration with no change in quoting or case.
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";
    const Case cases[] = {
        {"marker removed and blanks trimmed from field 2, field 3 as it stands",
         "<MD007><Receiver><R1 ID=\"DS\" Name=\"王小明\"/></Receiver><Title Value=\"完成\"/></MD007>"
         "||本月折旧[**********]已完成 [**********]  ||  通知 ",
         declaration + "<Root><R1 ID=\"DS\" Name=\"王小明\"/></Root>", "完成", "  通知 ", "本月折旧已完成"},
        {"only the element is renamed, not a text or a child that says Receiver>",
         "<MD007><Receiver Kind=\"a\"><R1 Note=\"Receiver&gt;\">x Receiver&gt; y</R1><Receiver/></Receiver>"
         "<Title Value=\"t\"/></MD007>||b||s",
         declaration + "<Root Kind=\"a\"><R1 Note=\"Receiver>\">x Receiver&gt; y</R1><Receiver/></Root>", "t", "s",
         "b"},
        {"an empty Receiver", "<MD007><Receiver/><Title Value=\"\"/></MD007>", declaration + "<Root/>", "", "", ""},
        {"field 3 holding the separator keeps only field 3", "<MD007><Receiver/><Title Value=\"t\"/></MD007>||b||s||t",
         declaration + "<Root/>", "t", "s", "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCompletionNotice notice;
        std::string reason;
        // ASSERT_TRUE returns from the whole test, so a refused definition skips the cases after
        // it; the parser's reason is printed with the failure.
        ASSERT_TRUE(ParseNoticeDefinition(c.md007, notice, reason)) << reason;
        EXPECT_EQ(notice.receivers, c.receivers);
        EXPECT_EQ(notice.title, c.title);
        EXPECT_EQ(notice.subject, c.subject);
        EXPECT_EQ(notice.body, c.body);
    }
}

// Each case must be refused with a reason that contains the given text. An unclosed or non-XML
// part fails to load, a missing Receiver or a root other than MD007 names Receiver, and a Title
// without Value names Title/@Value.
TEST(NoticeDefinitionTest, DefinitionsWithoutReceiversOrTitleAreRefusedWithTheReason) {
    struct Case {
        std::string md007;
        const char* reason;
    };
    const Case cases[] = {
        {"<MD007><Receiver>||body||subject", "does not load"},
        {"not xml at all", "does not load"},
        {"<MD007><Title Value=\"t\"/></MD007>||b||s", "Receiver"},
        {"<MD007><Receiver/><Title/></MD007>||b||s", "Title/@Value"},
        {"<Other><Receiver/><Title Value=\"t\"/></Other>||b||s", "Receiver"},
        // Bytes that are no GB character read as U+FFFD, which comes back as "?" in the written names.
        {"<MD007><Receiver><\xff\xffR1 ID=\"A\"/></Receiver><Title Value=\"t\"/></MD007>||b||s", "code page"},
        {"<!DOCTYPE MD007 [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><MD007><Receiver>&e;</Receiver>"
         "<Title Value=\"t\"/></MD007>",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.md007);
        TCompletionNotice notice;
        std::string reason;
        // An empty expected reason marks the one case that may be either accepted or refused.
        if (*c.reason == '\0') {
            // An outside entity is never fetched: it loads as written or not at all.
            if (ParseNoticeDefinition(c.md007, notice, reason)) {
                // If it loads, the receivers must hold no text from the file the entity names.
                EXPECT_EQ(notice.receivers.find("root:"), std::string::npos) << notice.receivers;
            }
            continue;
        }
        // EXPECT_FALSE rather than ASSERT, so a definition that is wrongly accepted still has its
        // reason checked and the loop goes on to the next case.
        EXPECT_FALSE(ParseNoticeDefinition(c.md007, notice, reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

}  // namespace
}  // namespace krv
