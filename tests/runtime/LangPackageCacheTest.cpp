// Packages are parsed once and kept while unchanged; these tests hold that a kept package never
// answers for a file that has changed, and answers as the queries on a fresh document would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "LangFixtures.h"
#include "platform/CodePage.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "runtime/LanguageController.h"

namespace krv {
namespace {

using test::ScopedLangSettings;
using test::SettingsFor;
using test::TempFolder;

// The package holds a single sDone element, so each case below changes only its Msg text. The 936
// settings make the lookup use the CHS folder.
TEST(LangPackageCacheTest, MessagesFollowThePackageFileAndTheSettings) {
    TempFolder home;
    const std::string file = "MultiLanguage/CHS/TfrmJob.Lng";
    auto package = [](const char* text) { return std::string("<Root><sDone Msg=\"") + text + "\"/></Root>"; };
    home.Write(file, package("one"));
    ScopedLangSettings settings(SettingsFor("936", "936", "936", home.Path()));
    auto message = [] { return ReadLangMessage(false, "TfrmJob", "sDone", "default"); };
    EXPECT_EQ(message(), "one");
    // The second identical read runs against the kept package while the file is unchanged.
    EXPECT_EQ(message(), "one");

    const struct {
        const char* what;
        std::function<void()> change;
        const char* expected;
    } cases[] = {
        {"rewritten, same size", [&] { home.Write(file, package("two")); }, "two"},
        {"replaced by rename",
         [&] {
             // A new file is written beside the old one and renamed over it, so the path now names
             // a different file with different content.
             home.Write(file + ".new", package("three"));
             std::filesystem::rename(home.Path() + file + ".new", home.Path() + file);
         },
         "three"},
        {"deleted", [&] { std::filesystem::remove(home.Path() + file); }, "default"},
        {"back, but broken", [&] { home.Write(file, "<Root><sDone Msg=\"x\"></Root>"); }, "default"},
        {"mended", [&] { home.Write(file, package("four")); }, "four"},
    };
    for (const auto& c : cases) {
        c.change();
        EXPECT_EQ(message(), c.expected) << c.what;
    }

    // Other settings, another language folder.
    home.Write("MultiLanguage/CHT/TfrmJob.Lng", package("five"));
    // Settings with code page 950 move the lookup to the CHT folder, so the next read must come
    // from that package and not from the kept CHS one.
    ScopedLangSettings traditional(SettingsFor("950", "936", "936", home.Path()));
    EXPECT_EQ(message(), "five");
}

// The kept index must answer exactly as the queries "//name/@Msg" and "//name" on the document.
TEST(LangPackageCacheTest, AnswersAsTheQueriesWould) {
    TempFolder home;
    // The names make document order matter. The first sLate has no Msg, the first sDeep is nested,
    // the first sEmpty has an empty Msg, and sOther spells the attribute MSG.
    const std::string path = home.Write(
        "MultiLanguage/CHS/TfrmJob.Lng",
        WideToUtf8(u"<Root Msg=\"根\" Caption=\"form\">"
                   u"<g><sLate Text=\"no message here\"/></g>"
                   u"<sLate Msg=\"later one has it\"/>"
                   u"<h><i><sDeep Msg=\"深\"/></i></h><sDeep Msg=\"shallow, later\"/>"
                   u"<sEmpty Msg=\"\"/><sEmpty Msg=\"not first\"/>"
                   u"<a.b-c Msg=\"dotted\"/><名称 Msg=\"中文名\"/><msg Msg=\"lower case\"/>"
                   u"<sOther MSG=\"wrong case\"/>"
                   u"</Root>"));
    ScopedLangSettings settings(SettingsFor("936", "936", "936", home.Path()));
    XmlDocument fresh;
    ASSERT_TRUE(fresh.Load(path));
    std::shared_ptr<const TLangPackage> package = LoadLangPackage(path);
    ASSERT_TRUE(package);
    for (const char* name : {"Root", "sLate", "sDeep", "sEmpty", "a.b-c", "名称", "msg", "Msg", "sOther", "g", "none",
                             "not a name", "*", ""}) {
        XmlNode byQuery;
        if (IsValidXmlName(name)) byQuery = fresh.DocumentElement().SelectSingleNode(Format("//%s/@Msg", {name}));
        // "//name/@Msg" selects the Msg attribute of the first element with that name, in document
        // order, that has one. So sLate gives "later one has it", and Root answers with its own
        // Msg.
        EXPECT_EQ(ReadLangMessage(false, "TfrmJob", name, "default"), byQuery ? byQuery.TextA() : "default") << name;
        XmlNode element;
        if (IsValidXmlName(name)) element = fresh.DocumentElement().SelectSingleNode(Format("//%s", {name}));
        XmlNode kept = package->FirstElement(name);
        // Elements are compared by their XML text, so the kept index must return the same first
        // element, attributes and children included.
        EXPECT_EQ(kept ? kept.XmlA() : "", element ? element.XmlA() : "") << name;
    }
}

TEST(LangPackageCacheTest, ControllersShareThePackageUntilTheFileChanges) {
    TempFolder home;
    const std::string file = "MultiLanguage/CHS/TfrmJob.Lng";
    home.Write(file, "<Root><btnOk Caption=\"first\"/></Root>");
    ScopedLangSettings settings(SettingsFor("936", "936", "936", home.Path()));
    std::unique_ptr<TForm> form(Create<TForm>(nullptr));
    auto* button = Create<TButton>(form.get());
    button->SetName("btnOk");
    TKrLangController one(nullptr), two(nullptr);
    for (TKrLangController* controller : {&one, &two}) {
        controller->SetLangPackageName("TfrmJob");
        controller->SetActive(true);
    }
    // Two controllers opened with the same package name and settings are expected to hold the very
    // same document object.
    EXPECT_EQ(&one.Reader().Document(), &two.Reader().Document());
    one.Reader().ReadComponent(form.get());
    EXPECT_EQ(button->Caption(), "first");

    home.Write(file, "<Root><btnOk Caption=\"again\"/></Root>");
    // Deactivating and reactivating makes `one` open the rewritten file, while `two` was left
    // active and keeps the document it already had.
    one.SetActive(false);
    one.SetActive(true);
    one.Reader().ReadComponent(form.get());
    EXPECT_EQ(button->Caption(), "again");
    two.Reader().ReadComponent(form.get());  // still the package it opened
    EXPECT_EQ(button->Caption(), "first");

    std::filesystem::remove(home.Path() + file);
    one.SetActive(false);
    XmlDocument missing;
    // Loading the missing file directly supplies the parse error reason that the controller's
    // exception must carry.
    missing.Load(one.PackageFile());
    try {
        one.SetActive(true);
        FAIL() << "no exception";
    } catch (const LanguageControllerError& e) {
        EXPECT_EQ(e.Message(), missing.ParseError().Reason);
    }
}

}  // namespace
}  // namespace krv
