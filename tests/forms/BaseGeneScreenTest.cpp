// The generic job form's screen, its creation and show, the system page, message boxes and the
// focus after them, a second initialization, closing, and the stand-alone build.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/DBLabel.h"
#include "controls/ExtPage.h"
#include "controls/F2Button.h"
#include "forms/BaseGene.h"
#include "platform/ComObj.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "tests/forms/BaseGeneFixture.h"
#include "tests/forms/ScriptedPeers.h"

namespace krv {
namespace {

constexpr const char* kAppServerName = "ZezuzuVavorarA.dmReportCounter";

class BaseGeneScreenTest : public testing::BaseGeneFixture {
protected:
    // The fixture's own teardown runs first, then both ProgIDs registered by these tests are
    // removed, so a later test cannot create either one by name.
    void TearDown() override {
        BaseGeneFixture::TearDown();
        UnregisterComObjectFactory(kAppServerName);
        UnregisterComObjectFactory("VantorWorkCenter.Manager");
    }
    // An in-process application server named by the settings.
    std::unique_ptr<testing::Installation> LocalServer() {
        RegisterComObjectFactory(kAppServerName, [] { return std::make_shared<DispatchObject>(); });
        // The installation's settings stay in effect only while the returned object lives, so
        // callers hold it in a local for the whole test.
        return std::make_unique<testing::Installation>("127.0.0.1", 211);
    }
    // Scripted hosts append one line per call to this log, which lets tests count host calls or
    // compare their order.
    std::shared_ptr<testing::CallLog> log_ = std::make_shared<testing::CallLog>();
};

// A control with no parent gives an empty name instead of a null dereference, so the expectation
// fails rather than the test crashing.
std::string ParentName(const TControl* control) {
    return control->Parent() ? control->Parent()->Name() : "";
}

TEST_F(BaseGeneScreenTest, ScreenIsBuiltFromItsDescription) {
    struct Case {
        const char* name;
        const char* parent;
        const char* caption;
    };
    // Each row gives a component name, the name of its expected parent and its expected caption.
    // An empty caption means the control shows none.
    const Case cases[] = {
        {"pnlCondition", "frmBaseGene", ""},   {"lblCondition", "pnlCondition", " 条件方案"},
        {"ToolBar1", "pnlCondition", ""},      {"btnInsert", "ToolBar1", "保存(&S)"},
        {"btnOpen", "ToolBar1", "开启(&O)"},   {"btnDelete", "ToolBar1", "删除(&D)"},
        {"ToolButton1", "ToolBar1", "ViewIcon"}, {"lstCondition", "pnlCondition", ""},
        {"Splitter1", "frmBaseGene", ""},      {"pgOption", "frmBaseGene", ""},
        {"tsOption1", "pgOption", "基本选项"}, {"tsOption2", "pgOption", "系统选项"},
        {"lblToday", "tsOption2", "制表日期"}, {"edPrintDate", "tsOption2", ""},
        {"btnPrintDate", "tsOption2", ""},     {"Panel1", "frmBaseGene", ""},
        {"btnOk", "Panel1", "确定"},           {"btnCancel", "Panel1", "取消"},
    };
    // SCOPED_TRACE tags each failure with the component's name. ASSERT_NE returns from the whole
    // test, so a missing component also skips every row after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* control = dynamic_cast<TControl*>(form_->FindComponent(c.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(ParentName(control), c.parent);
        EXPECT_EQ(control->Caption(), c.caption);
    }
    // Layout: a left condition panel 151 wide, a 3-pixel splitter, and a bottom button panel 43
    // high.
    EXPECT_EQ(form_->pnlCondition->Align(), alLeft);
    EXPECT_EQ(form_->pnlCondition->Width(), 151);
    EXPECT_EQ(form_->Splitter1->Width(), 3);
    EXPECT_EQ(form_->Panel1->Align(), alBottom);
    EXPECT_EQ(form_->Panel1->Height(), 43);
    EXPECT_EQ(form_->pgOption->Hint(), "请输入选项条件");
    EXPECT_EQ(form_->pgOption->ActivePage(), form_->tsOption1);
    // The date edit is the target of both its label and the lookup button beside it.
    EXPECT_EQ(form_->lblToday->FocusControl(), form_->edPrintDate);
    EXPECT_EQ(form_->btnPrintDate->F2Control(), form_->edPrintDate);
    EXPECT_EQ(form_->edPrintDate->Hint(), "[F2]日期快手");
    // A Cancel button answers the Escape key, and its modal result closes the form with mrCancel.
    EXPECT_TRUE(form_->btnCancel->Cancel());
    EXPECT_EQ(form_->btnCancel->ModalResult(), mrCancel);
    EXPECT_EQ(form_->ToolButton1->DropdownMenu(), form_->mnList);
    EXPECT_EQ(form_->lstCondition->PopupMenu(), form_->muOperation);
    EXPECT_TRUE(form_->N7->Checked());
    EXPECT_FALSE(form_->MainMidas.SupportCallbacks);
    EXPECT_EQ(form_->MainMidas.ServerName, kAppServerName);
}

TEST_F(BaseGeneScreenTest, CreationSetsTheFormUp) {
    EXPECT_EQ(form_->Revision, "870401-0.00.00");
    // Before any control has had the focus, LastFocused points at the form itself.
    EXPECT_EQ(form_->LastFocused, form_);
    EXPECT_TRUE(form_->ShowSubmitMessage);
    EXPECT_FALSE(form_->CheckFailed);
    EXPECT_FALSE(form_->SystemPageLaidOut);
    EXPECT_EQ(Application->HintHidePause(), 500000);
    EXPECT_TRUE(form_->btnPrintDate->Flat());
    ASSERT_NE(form_->SchemeDateRules, nullptr);
    EXPECT_TRUE(form_->OnDateFieldEnter.Assigned() && form_->OnDateFieldExit.Assigned() &&
                form_->OnRequiredExit.Assigned());
    // Each handler must be found by name in the class info; one missing from it could not be
    // looked up by name.
    for (const char* handler : {"FormCreate", "FormShow", "FormClose", "FormDestroy", "btnOkClick", "btnCancelClick",
                                "pgOptionChange", "pgOptionChanging", "tsOption2Show"})
        EXPECT_NE(form_->ClassInfo().FindMethod(handler), nullptr) << handler << " is published";
}

TEST_F(BaseGeneScreenTest, SystemPageIsLaidOutOnceAtItsFirstShow) {
    // The form is made deliberately smaller than the system page needs, so the growth to at least
    // 315 by 110 is visible.
    form_->SetBounds(0, 0, 200, 90);
    // Making the second page active triggers its show handler, and that is where the layout
    // happens.
    form_->pgOption->SetActivePage(form_->tsOption2);
    EXPECT_TRUE(form_->SystemPageLaidOut);
    EXPECT_GE(form_->Width(), 315);
    EXPECT_GE(form_->Height(), 110);
    EXPECT_EQ(form_->lblToday->Left(), 8);
    EXPECT_EQ(form_->lblToday->Top(), 12);
    EXPECT_EQ(form_->edPrintDate->Left(), 60);
    EXPECT_EQ(form_->edPrintDate->Top(), 8);
    EXPECT_EQ(form_->edPrintDate->Width(), 85);
    // 60 + 85 + 2 = 147: the edit's left edge plus its width, plus a 2-pixel gap.
    EXPECT_EQ(form_->btnPrintDate->Left(), 60 + 85 + 2) << "the lookup button follows its edit";
    EXPECT_EQ(form_->btnPrintDate->Top(), 8);
    EXPECT_EQ(form_->tsOption2->Font()->Size(), 9);

    // The edit is moved, then the pages are flipped away and back; a second layout would put its
    // Left back to 60.
    form_->edPrintDate->SetLeft(100);
    form_->pgOption->SetActivePage(form_->tsOption1);
    form_->pgOption->SetActivePage(form_->tsOption2);
    EXPECT_EQ(form_->edPrintDate->Left(), 100) << "laid out once";
}

TEST_F(BaseGeneScreenTest, ShowingPutsCompanyInCaptionSchemeColumnsAndFocusOnFirstPage) {
    auto* first = Create<TEdit>(form_);
    first->SetParent(form_->tsOption1);
    first->SetTabOrder(1);
    // The disabled edit has the lower tab order, 0, so it comes first by tab order. The focus must
    // skip it and land on the edit with tab order 1.
    auto* disabled = Create<TEdit>(form_);
    disabled->SetParent(form_->tsOption1);
    disabled->SetTabOrder(0);
    disabled->SetEnabled(false);
    // Starting on the second page makes the switch back to the first page during Show observable.
    form_->pgOption->SetActivePage(form_->tsOption2);
    form_->CaptionName = "自动摊提折旧作业";
    form_->CompanyName = "演示公司";

    form_->Show();
    // The caption is CaptionName followed by CompanyName in brackets.
    EXPECT_EQ(form_->Caption(), "自动摊提折旧作业[演示公司]");
    EXPECT_EQ(form_->pgOption->ActivePage(), form_->tsOption1);
    EXPECT_EQ(form_->ActiveControl(), first) << "the first enabled control of the first page";
    EXPECT_TRUE(form_->Converted);
    TListColumns* columns = form_->lstCondition->Columns();
    ASSERT_EQ(columns->Count(), 2);
    EXPECT_EQ(columns->Items(0)->Caption(), "方案名称");
    EXPECT_EQ(columns->Items(0)->Alignment(), taRightJustify);
    EXPECT_EQ(columns->Items(1)->Caption(), "创建时间");
    EXPECT_EQ(columns->Items(1)->Alignment(), taLeftJustify);
}

TEST_F(BaseGeneScreenTest, BoxesFollowThePageChangeAndFocusRules) {
    auto* edit = Create<TEdit>(form_);
    edit->SetParent(form_->tsOption1);
    form_->Show();
    // With btnOk focused, a box that leaves the focus alone can be told apart from one that
    // restores LastFocused.
    form_->btnOk->SetFocus();
    // Where the user was before the focus went elsewhere, as when a box took it.
    form_->LastFocused = edit;
    // The queue is emptied so the count after the first box holds only what that box posted.
    Application->ClearMessages();

    form_->SetCaption("Job[Co]");
    EXPECT_EQ(form_->ShowDialog("note", mtInformation, {mbOK}), mrOk);
    EXPECT_EQ(form_->ActiveControl(), form_->btnOk) << "only an error box gives the focus back";
    EXPECT_EQ(Application->PendingMessageCount(), 1u) << "a mouse-up to the active control";
    // The error box moves the focus back to LastFocused, which is the edit.
    form_->ShowDialog("bad", mtError, {mbOK});
    EXPECT_EQ(form_->ActiveControl(), edit);
    // Shown() records each box in order. The second one carries the form's caption as its title.
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1].caption, "Job[Co]");

    // While PageChanging is set, a confirmation box returns mrNone and is not recorded, but an
    // error box still shows; the count therefore goes from 2 to 3.
    form_->PageChanging = true;
    EXPECT_EQ(form_->ShowDialog("question", mtConfirmation, mbOKCancel), mrNone);
    form_->ShowDialog("still an error", mtError, {mbOK});
    form_->PageChanging = false;
    ASSERT_EQ(Shown().size(), 3u) << "during a page change only error boxes show";
    EXPECT_EQ(Shown()[2].text, "still an error");
}

TEST_F(BaseGeneScreenTest, ButtonCaptionsAreChineseUnlessTheInterfaceIsEnglish) {
    // Under the fixture's default settings, the box buttons get Chinese captions.
    form_->ShowDialog("?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel});
    {
        // Code page 437 in the settings selects the English interface. The installation is scoped,
        // so the default settings return after the block.
        const testing::Installation english("127.0.0.1", 211, "[CodePage]\r\nUICodePage=437\r\n");
        // The form is created and freed while the English settings are still in effect.
        TfrmBaseGene* form = Create<TfrmBaseGene>(nullptr);
        form->ShowDialog("?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel});
        form->Free();
    }
    ASSERT_EQ(Shown().size(), 2u);
    std::vector<std::string> chinese, english;
    for (const TButtonRecord& button : Shown()[0].buttonList) chinese.push_back(button.caption);
    for (const TButtonRecord& button : Shown()[1].buttonList) english.push_back(button.caption);
    EXPECT_EQ(chinese, (std::vector<std::string>{"是(&Y)", "否(&N)", "取消"}));
    EXPECT_EQ(english, (std::vector<std::string>{"&Yes", "&No", "Cancel"}));
}

TEST_F(BaseGeneScreenTest, SecondInitializeChangesNothing) {
    const auto installation = LocalServer();
    form_->HostServices = Variant(testing::MakeScriptedHost(log_));
    // Parameters in order: user id, company id, database name, 0, and an extra value. The first
    // call takes them all and reports success.
    ASSERT_TRUE(form_->Initialize(VarArrayOf({"DS", "DEMO", "DEMODB", 0, "x"})));
    EXPECT_TRUE(form_->LocalServer);
    // A snapshot of the host call count, so the second call can be shown to ask nothing.
    const size_t calls = log_->Lines().size();
    // The second call returns false and keeps every value from the first. It also shows no box, as
    // checked below.
    EXPECT_FALSE(form_->Initialize(VarArrayOf({"OTHER", "CO2", "DB2", 0, "y"})));
    EXPECT_EQ(form_->UserId, "DS");
    EXPECT_EQ(form_->CompanyId, "DEMO");
    EXPECT_EQ(form_->HostExtra, Variant("x"));
    EXPECT_EQ(log_->Lines().size(), calls) << "nothing asked of the host again";
    EXPECT_TRUE(Shown().empty());
}

TEST_F(BaseGeneScreenTest, CancelClosesAndFreesTheForm) {
    bool destroyed = false;
    // Because Watch is owned by the form, its destructor runs exactly when the form is destroyed,
    // and it sets the flag.
    struct Watch : TComponent {
        using TComponent::TComponent;
        bool* flag = nullptr;
        ~Watch() override { *flag = true; }
    };
    (new Watch(form_))->flag = &destroyed;
    form_->Show();
    // Clicking Cancel does not free the form at once; the free waits for message processing.
    form_->btnCancel->Click();
    EXPECT_FALSE(destroyed);
    Application->ProcessMessages();
    EXPECT_TRUE(destroyed);
    // The form is already destroyed, so the pointer is cleared rather than left dangling.
    form_ = nullptr;
}

TEST_F(BaseGeneScreenTest, StandAloneBuildStartsItselfWithHostServicesCreatedByName) {
    // Host services are created from a ProgID; this factory returns a scripted host that writes to
    // log_.
    RegisterComObjectFactory("VantorWorkCenter.Manager", [this] { return testing::MakeScriptedHost(log_); });
    const auto installation = LocalServer();
    // The fixture's form is replaced by one that has no owner and no module file name yet.
    form_->Free();
    form_ = Create<TfrmBaseGene>(nullptr);

    // A module name without the .so suffix is not a library build. Setting it makes the form
    // initialize itself with its own parameters, as the checks below show.
    form_->SetModuleFileName("/opt/krv/ZPNR42CX");
    EXPECT_FALSE(form_->IsLibraryBuild());
    // "ZPNR42CX" gives "ZPNR42": the program build drops two trailing letters, while the library
    // name "ZPNR42C.so" in the server tests yields the same code.
    EXPECT_EQ(form_->ProgramCode, "ZPNR42") << "a program drops two letters";
    EXPECT_FALSE(form_->UserId.empty()) << "initialized with its own parameters";
    EXPECT_EQ(form_->CompanyName, "演示公司") << "the host services were created by name";
    EXPECT_FALSE(form_->AppServer.IsEmpty());
    form_->SetCaptionName(form_->ProgramName);
    // The program build puts an extra bracketed notice between the job's name and the company.
    EXPECT_EQ(form_->Caption(), "自动摊提折旧作业[您现在运行的是Exe版本!][演示公司]");
}

}  // namespace
}  // namespace krv
