// The generic job form's own rules: program identity from the module file, message reporting
// through the host's texts, and the system-setting defaults.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/BaseGene.h"
#include "platform/Dialogs.h"
#include "platform/Dispatch.h"
#include "platform/Forms.h"
#include "platform/Registry.h"
#include "tests/forms/BaseGeneFixture.h"
#include "tests/forms/ScriptedPeers.h"

namespace krv {
namespace {

// Each test gets a form whose host services answer GetMessage with messageText_ and record every
// lookup, so a test can check both the text that was shown and which message ids were asked for.
class BaseGeneTest : public testing::BaseGeneFixture {
protected:
    void SetUp() override {
        BaseGeneFixture::SetUp();
        auto host = std::make_shared<DispatchObject>();
        // The first two arguments are the type and the number, recorded joined: "E" and "000013"
        // become "E000013".
        host->RegisterMethod("GetMessage", [this](std::vector<Variant>& args) {
            lookups_.push_back(VarToStr(args.at(0)) + VarToStr(args.at(1)));
            return Variant(messageText_);
        });
        // Every message text lookup the form makes in these tests goes through this object until a
        // test clears or replaces it.
        form_->HostServices = Variant(DispatchPtr(host));
    }

    // Read at each lookup, so a test can change it before reporting, as the format-failure test
    // does.
    std::string messageText_ = "Server said: %s";
    std::vector<std::string> lookups_;
};

TEST_F(BaseGeneTest, ProgramIdentityComesFromTheModuleFileName) {
    struct Case {
        const char* path;
        const char* code;
    };
    const Case cases[] = {
        {"/opt/krv/ABCD12C.dll", "ABCD12"},
        {"C:\\KRV\\abcd12c.DLL", "ABCD12"},
        {"/opt/krv/ZPNR42C.so", "ZPNR42"},
        // At least six characters are taken, even when they reach into the extension.
        {"/opt/krv/ABC.dll", "ABC.DL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        form_->SetModuleFileName(c.path);
        EXPECT_TRUE(form_->IsLibraryBuild());
        // The file name gives the program code with its trailing module letter and extension
        // dropped and at least six characters kept. The code comes out in upper case even from
        // "abcd12c.DLL", and the server class appends "S.Class1": "ABCD12C.dll" gives
        // "ABCD12S.Class1".
        form_->SetProgramCode(form_->ProgramCodeFromFile());
        EXPECT_EQ(form_->ProgramCode, c.code);
        EXPECT_EQ(form_->ServerClassName, std::string(c.code) + "S.Class1");
    }
}

TEST_F(BaseGeneTest, ShownMessageFormatsItsArgumentsAndLogsItsId) {
    form_->SetCaption("Job[Co]");
    // "E;000013;disk full" is type E, number 000013 and one argument, "disk full", which fills the
    // %s of the host's text. The dialog takes the form's caption and has a single button.
    form_->ReportMessage("E;000013;disk full");
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, "Server said: disk full");
    EXPECT_EQ(Shown()[0].type, mtError);
    EXPECT_EQ(Shown()[0].caption, "Job[Co]");
    ASSERT_EQ(Shown()[0].buttonList.size(), 1u);
    EXPECT_EQ(Shown()[0].buttonList[0].caption, "确定");
    EXPECT_EQ(lookups_, (std::vector<std::string>{"E000013"}));
    EXPECT_EQ(form_->MessageIdLog, "E;000013;disk full; ");
    EXPECT_EQ(form_->MessageTextLog, "Server said: disk full; ");

    // An empty id text shows nothing and empties both logs.
    form_->ReportMessage("");
    EXPECT_EQ(form_->MessageIdLog, "");
    EXPECT_EQ(form_->MessageTextLog, "");
}

// "-000004" and "abc" still cause a lookup, without their first character, but no dialog. Both
// format to "Server said: " with an empty argument, so the text log holds it once while the id log
// keeps both ids.
TEST_F(BaseGeneTest, NegativeOrMalformedNumberIsOnlyLogged) {
    form_->ReportMessage("I;-000004");
    form_->ReportMessage("W;abc");
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(lookups_, (std::vector<std::string>{"I000004", "Wbc"}));
    EXPECT_EQ(form_->MessageIdLog, "I;-000004; W;abc; ");
    EXPECT_EQ(form_->MessageTextLog, "Server said: ; ") << "the same text is logged once";
}

TEST_F(BaseGeneTest, TextThatDoesNotFitItsArgumentsKeepsTextAndArguments) {
    messageText_ = "count %d";
    form_->ReportMessage("E;000020;abc");
    ASSERT_EQ(Shown().size(), 1u);
    // "%d" cannot take the text "abc", so the message falls back to the raw text, a "\r", and
    // every argument followed by ";": "abc" and nine empty ones give "abc" and ten semicolons.
    EXPECT_EQ(Shown()[0].text, "count %d\rabc;;;;;;;;;;");
}

TEST_F(BaseGeneTest, WithoutHostServicesTheMessageSaysSo) {
    form_->HostServices.Clear();
    form_->ReportMessage("E;000013");
    ASSERT_EQ(Shown().size(), 1u);
    // With no host services there is no text to look up, so the message names its type and number
    // instead.
    EXPECT_EQ(Shown()[0].text, "Can not Get Message\rType= E, ID= 000013 ");
}

TEST_F(BaseGeneTest, ErrorTextIsStoredOnceWhileEveryReportIsCounted) {
    form_->ReportError("  boom  ");
    form_->ReportError("boom");
    // ReportError logs each call with the id "E;-1" and stores the trimmed text only when it
    // differs from what is already logged; the negative number also keeps it from being shown.
    EXPECT_EQ(form_->MessageIdLog, "E;-1; E;-1; ");
    EXPECT_EQ(form_->MessageTextLog, "boom; ");
    EXPECT_TRUE(Shown().empty());
}

TEST_F(BaseGeneTest, NothingIsReportedWhileTheCancelButtonHasTheFocus) {
    // With the cancel button focused, neither reports nor the empty-text reset change anything.
    form_->SetActiveControl(form_->btnCancel);
    form_->ReportMessage("E;000013;x");
    form_->ReportError("boom");
    form_->ReportMessage("");
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(form_->MessageIdLog, "");
    EXPECT_EQ(form_->MessageTextLog, "");
}

TEST_F(BaseGeneTest, MessageBoxKindAndButtonsFollowTheType) {
    struct Case {
        const char* type;
        TMsgDlgType kind;
        TMsgDlgButtons buttons;
    };
    const Case cases[] = {
        {"C", mtWarning, mbOKCancel},         {"D", mtWarning, mbYesNoCancel}, {"E", mtError, {mbOK}},
        {"I", mtInformation, {mbOK}},         {"Q", mtConfirmation, mbOKCancel}, {"W", mtWarning, mbOKCancel},
        {"X", mtCustom, {mbOK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Cleared for each case, so Shown()[0] is always this case's dialog.
        HeadlessDialogDriver().Reset();
        form_->ShowMessageFmt(c.type, "000001", VarArrayOf({"a"}), {});
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0].type, c.kind);
        EXPECT_EQ(Shown()[0].buttons, c.buttons);
        EXPECT_EQ(Shown()[0].text, "Server said: a");
    }
    HeadlessDialogDriver().Reset();
    form_->ShowMessageFmt("E", "000001", Variant(), TMsgDlgButtons{mbYes, mbNo});
    EXPECT_EQ(Shown()[0].buttons, (TMsgDlgButtons{mbYes, mbNo})) << "given buttons replace the defaults";
}

// A job's own form named after another program refuses to serve this module.
class TfrmAbcd99 : public TfrmBaseGene {
    // Its class name points to program ABCD99, while the module file below belongs to ZPNR42.
    KRV_CLASS(TfrmAbcd99)
    using TfrmBaseGene::TfrmBaseGene;
};

const TClassInfo& TfrmAbcd99::StaticClassInfo() {
    // Registered under TfrmBaseGene, so the form keeps the base form's behaviour and differs only
    // in its class name.
    static const TClassInfo info = TClassBuilder<TfrmAbcd99>("TfrmAbcd99", TfrmBaseGene::StaticClassInfo()).Build();
    return info;
}

TEST_F(BaseGeneTest, JobFormForAnotherProgramFailsToInitialize) {
    TfrmAbcd99* form = Create<TfrmAbcd99>(nullptr);
    form->SetModuleFileName("/opt/krv/ZPNR42C.so");
    form->HostServices = form_->HostServices;
    // The mismatch is reported as E000036, and the form queues a request to close itself instead
    // of opening.
    EXPECT_FALSE(form->Initialize(VarArrayOf({"DS", "DEMO", "DB", 0, 0})));
    EXPECT_EQ(lookups_, (std::vector<std::string>{"E000036"}));
    EXPECT_EQ(Application->PendingMessageCount(), 1u) << "a close request";
    form->Free();

    const std::string registry = RegistryFilePath();
    // Restored straight after the call, so the expectation below and any later test see the
    // fixture's settings again.
    SetRegistryFilePath("/nonexistent/registry.reg");  // no settings, so no server either
    // The base form passes the program check, so it fails later, at finding a server (E000006).
    EXPECT_FALSE(form_->Initialize(VarArrayOf({"DS", "DEMO", "DB", 0, 0})));
    SetRegistryFilePath(registry);
    EXPECT_EQ(lookups_.back(), "E000006") << "the framework's own form serves every program";
}

TEST_F(BaseGeneTest, EmptyInventoryCategorySettingsHaveDefaultCaptions) {
    // An empty category setting gets a default caption whatever the case of its key ("sys010"). A
    // key without a default stays empty.
    EXPECT_EQ(form_->GetSystemSetting("SYS008"), "商品分类方式二");
    EXPECT_EQ(form_->GetSystemSetting("sys010"), "商品分类方式四");
    EXPECT_EQ(form_->GetSystemSetting("KRV002"), "");

    // A UI code page of 437 switches the defaults to English captions. The form is created while
    // this installation is in place, and the installation outlives it.
    const testing::Installation english("127.0.0.1", 211, "[CodePage]\r\nUICodePage=437\r\n");
    TfrmBaseGene* form = Create<TfrmBaseGene>(nullptr);
    EXPECT_EQ(form->GetSystemSetting("SYS008"), "Inv.Cate.2");
    EXPECT_EQ(form->GetSystemSetting("SYS010"), "Inv.Cate.4");
    form->Free();
}

}  // namespace
}  // namespace krv
