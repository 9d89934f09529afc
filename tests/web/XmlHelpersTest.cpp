// The XML head repair and the DOM helpers, on the texts the notification and batch forms feed them.
#include <gtest/gtest.h>

#include "runtime/WebServiceXml.h"

namespace krv {
namespace {

// The full head a repaired text gets when it had neither declaration nor doctype: the declaration,
// then the doctype.
const std::string kDeclWithDocType = std::string(kXmlDeclaration) + kXmlDocType;

// One input text and its expected repair; name becomes the test's suffix through the lambda
// closing the instantiation, so each name must be unique and usable as an identifier.
struct HeaderCase {
    const char* name;
    std::string text;
    std::string expected;
};

class NormaliseXmlHeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(NormaliseXmlHeaderTest, RepairsTheHead) {
    EXPECT_EQ(NormaliseXmlHeader(GetParam().text), GetParam().expected);
}

// In these cases a declaration lacking encoding gains encoding="GB2312" right after version, ahead
// of standalone. An existing encoding is kept with its quotes and blanks. A doctype is recognised
// after a comment and in lower case, but not inside an attribute. Leading blanks and the UTF-8
// mark are dropped. The 120 blanks survive, and a declaration without its closing ?> comes back
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, NormaliseXmlHeaderTest,
    testing::Values(
        HeaderCase{"NoHead", "<Root/>", kDeclWithDocType + "<Root/>"},
        HeaderCase{"DeclarationWithoutEncoding", "<?xml version=\"1.0\"?><Root/>", kDeclWithDocType + "<Root/>"},
        HeaderCase{"EncodingKept", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root/>",
                   std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kXmlDocType + "<Root/>"},
        HeaderCase{"EncodingWithBlanksKept", "<?xml version='1.0' encoding = 'GBK'?><Root/>",
                   std::string("<?xml version='1.0' encoding = 'GBK'?>") + kXmlDocType + "<Root/>"},
        HeaderCase{"EncodingGoesAfterVersion", "<?xml version=\"1.0\" standalone=\"yes\"?><R/>",
                   std::string("<?xml version=\"1.0\" encoding=\"GB2312\" standalone=\"yes\"?>") + kXmlDocType + "<R/>"},
        HeaderCase{"DocTypeWithoutDeclaration", "<!DOCTYPE Root><Root/>", std::string(kXmlDeclaration) + "<!DOCTYPE Root><Root/>"},
        HeaderCase{"DocTypeAfterComment", "<!-- c --><!doctype Root><Root/>",
                   std::string(kXmlDeclaration) + "<!-- c --><!doctype Root><Root/>"},
        HeaderCase{"DocTypeTextInsideRootIsNoDocType", "<Root a=\"<!DOCTYPE\"/>",
                   kDeclWithDocType + "<Root a=\"<!DOCTYPE\"/>"},
        HeaderCase{"CompleteHeadUnchanged", kDeclWithDocType + "<Root/>", kDeclWithDocType + "<Root/>"},
        HeaderCase{"Utf8MarkAndLeadingBlanksDropped", "\xEF\xBB\xBF \r\n<?xml version=\"1.0\"?><R/>",
                   kDeclWithDocType + "<R/>"},
        HeaderCase{"LongDeclaration", "<?xml version=\"1.0\"" + std::string(120, ' ') + "?><R/>",
                   "<?xml version=\"1.0\" encoding=\"GB2312\"" + std::string(120, ' ') + "?>" + kXmlDocType + "<R/>"},
        HeaderCase{"StylesheetIsNoDeclaration", "<?xml-stylesheet href=\"a\"?><R/>",
                   kDeclWithDocType + "<?xml-stylesheet href=\"a\"?><R/>"},
        HeaderCase{"UnfinishedDeclarationLeftAlone", "<?xml version=\"1.0\"", "<?xml version=\"1.0\""},
        HeaderCase{"EmptyText", "", kDeclWithDocType}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// Of the two references, only the predefined one (&amp;) is decoded; the unknown &stdd; reads back
// as literal text.
TEST(XmlHelpers, StddReferenceInAnAttributeReadsBackAsWritten) {
    XmlDocument document = LoadXmlText("<Root><R1 ID=\"a&stdd;b\" Name=\"王&amp;小明\"/></Root>");
    // With false, FindOrAddNode only looks up and returns an empty node when no such child exists.
    XmlNode r1 = FindOrAddNode(document.DocumentElement(), "R1", false);
    ASSERT_TRUE(r1);
    EXPECT_EQ(GetXmlAttr(r1, "ID"), "a&stdd;b");
    EXPECT_EQ(GetXmlAttr(r1, "Name"), "王&小明");
}

// A value written by hand into a quoted attribute cannot close it or start markup, and reads back
// as given (GB text included).
TEST(XmlHelpers, EscapedAttributeValueReadsBackAsGiven) {
    const std::string value = "王\"/><x a=\"&amp;<'";
    // Double quotes, <, > and & are escaped, so the existing &amp; becomes &amp;amp;; the single
    // quote stays as is, since the attribute is double-quoted.
    EXPECT_EQ(EscapeXmlAttribute(value), "王&quot;/&gt;&lt;x a=&quot;&amp;amp;&lt;'");
    XmlDocument document = LoadXmlText("<Root><R1 ID=\"" + EscapeXmlAttribute(value) + "\"/></Root>");
    XmlNode r1 = FindOrAddNode(document.DocumentElement(), "R1", false);
    ASSERT_TRUE(r1);
    EXPECT_EQ(GetXmlAttr(r1, "ID"), value);
    // No element x exists, so the injected markup stayed inside the attribute value.
    EXPECT_FALSE(FindOrAddNode(document.DocumentElement(), "x", false));
}

TEST(XmlHelpers, FindOrAddNodeFindsCreatesOrLeavesTheDocumentAlone) {
    XmlDocument document = LoadXmlDocument("<Root><R1 ID=\"A\"/></Root>");
    XmlNode root = document.DocumentElement();
    // Serialised snapshot, compared after a failed lookup to show that add=false never changes the
    // document.
    const std::u16string before = document.Xml();

    EXPECT_FALSE(FindOrAddNode(root, "R2", false));
    EXPECT_EQ(document.Xml(), before);

    // With true, an existing child is returned instead of a second one being added.
    EXPECT_EQ(GetXmlAttr(FindOrAddNode(root, "R1", true), "ID"), "A");
    XmlNode r2 = FindOrAddNode(root, "R2", true);
    SetXmlAttr(r2, "ID", "B\"<&>");
    // 33 characters cover "<Root>" (6), the R1 element (12), "<R2 ID=\"B" (9) and "&quot;" (6);
    // the escaped form of the remaining <&> is not pinned.
    EXPECT_EQ(root.XmlA().substr(0, 33), "<Root><R1 ID=\"A\"/><R2 ID=\"B&quot;");
    // The value is data, never markup: it reads back as given.
    XmlDocument reloaded = LoadXmlDocument(root.XmlA());
    EXPECT_EQ(GetXmlAttr(FindOrAddNode(reloaded.DocumentElement(), "R2", false), "ID"), "B\"<&>");

    // A fresh document takes its root the same way.
    XmlDocument fresh = NewXmlDocument();
    // Adding under the document node itself makes the new child the document element.
    FindOrAddNode(fresh.Node(), "Root", true);
    EXPECT_EQ(fresh.DocumentElement().NodeNameA(), "Root");
}

TEST(XmlHelpers, RefusedCallsRaiseTheParsersError) {
    XmlDocument document = LoadXmlDocument("<Root/>");
    // Names that are not valid XML names raise EXmlError rather than being altered.
    EXPECT_THROW(FindOrAddNode(document.DocumentElement(), "R[", true), EXmlError);
    EXPECT_THROW(FindOrAddNode(document.DocumentElement(), "1bad", true), EXmlError);
    EXPECT_THROW(SetXmlAttr(document.DocumentElement(), "bad name", "x"), EXmlError);
    // A missing attribute reads as an empty string, without an exception.
    EXPECT_EQ(GetXmlAttr(document.DocumentElement(), "Missing"), "");
}

TEST(XmlHelpers, TextThatIsNoXmlGivesAnEmptyDocument) {
    // Each text fails to parse, including the empty one and the one with mismatched tags.
    for (const char* text : {"N", "", "<Root><R1></Root>", "\x81\x40 not xml"}) {
        XmlDocument document = LoadXmlText(text);
        // The text is streamed so that a failure names the input that caused it.
        EXPECT_FALSE(document.DocumentElement()) << text;
    }
}

// Entities of the text itself are never expanded and nothing outside it is read.
TEST(XmlHelpers, HostileEntitiesAreNeitherLoadedNorExpanded) {
    // Entity a holds 1000 characters; each later level refers ten times to the one before, so j
    // would expand to 1000 × 10^9 = 10^12 characters.
    std::string bomb = "<!ENTITY a \"" + std::string(1000, 'a') + "\">";
    std::string level = "a";
    for (char name = 'b'; name <= 'j'; ++name) {
        bomb += std::string("<!ENTITY ") + name + " \"" + std::string(10, '&') + "\">";
        std::string refs;
        for (int i = 0; i < 10; ++i) refs += "&" + level + ";";
        // rfind finds the run of ten ampersands just appended; the inserted references never
        // contain ten ampersands in a row, so earlier levels are not matched.
        bomb.replace(bomb.rfind(std::string(10, '&')), 10, refs);
        level = std::string(1, name);
    }
    const std::string text = "<?xml version=\"1.0\"?><!DOCTYPE Response [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">" +
                             bomb + "]><Response><Status code=\"0\" Description=\"&xxe;&j;\"/></Response>";
    XmlDocument document = LoadXmlText(text);
    // The // path finds Status at any depth below the document.
    XmlNode status = document.Node().SelectSingleNode("//Status");
    ASSERT_TRUE(status);
    // Both references, the external SYSTEM entity and the nested one, stay as written.
    EXPECT_EQ(GetXmlAttr(status, "Description"), "&xxe;&j;");
}

}  // namespace
}  // namespace krv
