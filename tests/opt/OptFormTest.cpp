// The options form's screen as a user works it: the period button and the run mode, the cycle
// panels, the required fields that follow them, the dynamic-field group, the normalising exits,
// bad input, the notification receivers, the split submit button and cancel.
#include <string>
#include <vector>

#include "forms/KrNotify.h"
#include "platform/Menus.h"
#include "platform/StringAlignGrid.h"
#include "tests/db/OwnQuery.h"
#include "tests/opt/OptFormFixture.h"

namespace krv::opttest {
namespace {

// These build the same "type|text" strings that Shown returns, so expected dialogs compare
// directly.
std::string Error(const std::string& text) { return std::to_string(int(mtError)) + "|" + text; }
std::string Info(const std::string& text) { return std::to_string(int(mtInformation)) + "|" + text; }

// The message for run times refused as a whole; a badly typed run date instead yields only its
// prefix, as the last refusal case shows.
constexpr const char* kRunTimeError = "执行时间设定错误: 执行日期时间不正确, 请重新输入执行时间";

// Jobs returns [names, rows], so element 1 holds one entry per queued job.
int JobCount(const Variant& jobs) { return jobs[1].ElementCount(); }

// The list gets the focus before the selection, as it would for a user.
void Pick(TUserDriver& user, TComboBox* list, int index) {
    user.Focus(list);
    list->UserSelect(index);
}

TEST_F(OptFormTest, ThePeriodButtonSwitchesRunModePagesAndRequiredFields) {
    TfrmZpnr41& f = *OpenForm();
    EXPECT_EQ(f.SqlType, 1) << "asked of the server at start-up";
    EXPECT_TRUE(f.rdoQueue->Checked());
    EXPECT_FALSE(f.tsPeriodOption->TabVisible());
    // Each own option is listed by the property a scheme keeps: text for the two edits, style for
    // the range panel.
    EXPECT_EQ(f.SchemeFieldList, "me01.text;ed02.text;sp03.style;");
    EXPECT_TRUE(f.pnlCondition->Visible());
    user.TypeInto(f.me01, "202405");
    user.TypeInto(f.ed02, "20240513");
    // A run time asked for before: the run date is the run mode's field, not the job's.
    user.ClickTab(f.pgOption, 1);
    user.Click(f.rdoExceptTime);
    user.TypeInto(f.edDate, "20240513");
    // The run mode's date comes before the job's own me01 in the required list.
    EXPECT_EQ(f.RequiredFields, "edDate,me01");

    // Going periodic forces the timed run mode, disables the run-time group and fills the start
    // and run dates with today; the default day cycle adds meDay.
    ASSERT_TRUE(user.Click(f.btnPeriod));
    EXPECT_TRUE(f.btnPeriod->Down());
    EXPECT_TRUE(f.tsPeriodOption->TabVisible());
    EXPECT_EQ(f.pgOption->ActivePage(), f.tsPeriodOption);
    EXPECT_TRUE(f.rdoExceptTime->Checked()) << "a periodic job runs at its times";
    EXPECT_FALSE(f.grpGenTime->Enabled());
    EXPECT_EQ(f.meStartDate->Text(), FormatDateTime("yyyy/mm/dd", Date()));
    EXPECT_EQ(f.edDate->Text(), f.meStartDate->Text());
    EXPECT_EQ(f.RequiredFields, "me01,meDay,meStartDate,edDate");

    user.Click(f.rbEveryHour);
    EXPECT_TRUE(f.pnEveryHour->Visible());
    EXPECT_FALSE(f.pnDay->Visible());
    user.Click(f.rdoEveryday);
    EXPECT_TRUE(f.pnDay->Visible());
    EXPECT_FALSE(f.pnEveryHour->Visible()) << "switching from hours to days";
    // Switching away from monthly and back keeps rdomonth_2 chosen, so the list names only its
    // meMonth_M2.
    user.Click(f.rdoEveryMonth);
    user.Click(f.rdomonth_2);
    user.Click(f.rdoEveryday);
    user.Click(f.rdoEveryMonth);
    EXPECT_EQ(f.RequiredFields, "me01,meMonth_M2,meStartDate,edDate") << "only the chosen month option's fields";
    user.Click(f.rdoEveryWeek);
    // Ending at a date (rbCycleRang_3) adds meEndDate.
    user.Click(f.rbCycleRang_3);
    EXPECT_EQ(f.RequiredFields, "me01,meWeek,meStartDate,meEndDate,edDate");
    // The system page shows when the job first runs: Wednesday after Monday 13 May 2024.
    user.TypeInto(f.meStartDate, "20240513");
    Pick(user, f.cboDayofWeek, 3);
    // The leading backspace clears the spin edit before the digit is typed; the other typed values
    // here use the same pattern.
    user.TypeInto(f.sePeriodHour, "\b9");
    ASSERT_TRUE(user.ClickTab(f.pgOption, 1));
    EXPECT_EQ(f.edDate->Text(), "2024/05/15");
    EXPECT_EQ(f.edHour->Text(), "9");
    ASSERT_TRUE(user.ClickTab(f.pgOption, 2));
    // The job form setting its own list keeps the framework's fields.
    f.SetRequiredFields("me01,ed02");
    // The job's list comes first, then the framework's periodic fields in their order.
    EXPECT_EQ(f.RequiredFields, "me01,ed02,meWeek,meStartDate,meEndDate,edDate");

    // Releasing restores queue mode and the first option page; the framework's fields leave the
    // list and only the job's remain.
    ASSERT_TRUE(user.Click(f.btnPeriod));
    EXPECT_FALSE(f.btnPeriod->Down());
    EXPECT_FALSE(f.tsPeriodOption->TabVisible());
    EXPECT_EQ(f.pgOption->ActivePage(), f.tsOption1);
    EXPECT_TRUE(f.rdoQueue->Checked());
    EXPECT_TRUE(f.grpGenTime->Enabled());
    EXPECT_EQ(f.RequiredFields, "me01,ed02") << "the job's own fields survive";

    // Down again: the start date and the cycle are prepared again, the user's cycle kept.
    ASSERT_TRUE(user.Click(f.btnPeriod));
    EXPECT_TRUE(f.rdoEveryWeek->Checked());
    EXPECT_TRUE(f.pnWeek->Visible());
    // This time the framework's fields are placed right after me01, ahead of ed02.
    EXPECT_EQ(f.RequiredFields, "me01,meWeek,meStartDate,meEndDate,edDate,ed02");
}

TEST_F(OptFormTest, DynamicFieldGroupEnablesWhatEachEntryUses) {
    TfrmZpnr41& f = *OpenForm();
    user.TypeInto(f.me01, "202405");
    ASSERT_TRUE(user.Click(f.btnPeriod));
    ASSERT_TRUE(f.btnPeriod->Down());
    // Entries follow SetDateFields and then SetYearMonthFields: ed02 and sp03 before me01, each
    // shown by its caption.
    ASSERT_EQ(f.cbocondition->Items()->Count(), 3);
    EXPECT_EQ(f.cbocondition->Items()->Strings(0), "截止日期");
    EXPECT_EQ(f.cbocondition->Items()->Strings(1), "期间");
    EXPECT_EQ(f.cbocondition->Items()->Strings(2), "年月");
    EXPECT_TRUE(f.gbDynamicFields->Enabled());

    // A date: nothing until ticked; D only while adding days.
    EXPECT_TRUE(f.pnEdit->Visible());
    EXPECT_FALSE(f.pnSp->Visible());
    for (TWinControl* c : std::vector<TWinControl*>{f.seDay1, f.cboDay1, f.cboDay2, f.seDay2}) EXPECT_FALSE(c->Enabled());
    user.Click(f.edChangeDate);
    for (TWinControl* c : std::vector<TWinControl*>{f.seDay1, f.cboDay1, f.cboDay2, f.seDay2}) EXPECT_TRUE(c->Enabled());
    Pick(user, f.cboDay2, 1);
    EXPECT_FALSE(f.seDay2->Enabled());
    // The literal is split after each \x03 so the following characters are not read as more hex
    // digits of the escape; the tick shows as Y and the picked index 1 of cboDay2 as the sixth
    // field.
    EXPECT_EQ(f.DynamicFieldEntries[0], "1\x03" "ed02\x03Y\x03" "0\x03" "0\x03" "1\x03" "0\x03" "D");

    // A range shows its two sides; a year-month moves by months only.
    f.cbocondition->UserSelect(1);
    EXPECT_TRUE(f.pnSp->Visible());
    EXPECT_FALSE(f.pnEdit->Visible());
    f.cbocondition->UserSelect(2);
    // Ticking the year-month entry leaves only the count editable; cboDay1 stays at its month
    // unit.
    user.Click(f.edChangeDate);
    EXPECT_TRUE(f.seDay1->Enabled());
    EXPECT_FALSE(f.cboDay1->Enabled());
    EXPECT_FALSE(f.cboDay2->Enabled());
    EXPECT_FALSE(f.seDay2->Enabled());
    EXPECT_EQ(f.cboDay1->Text(), "月");

    // Coming back shows the entry as it was left.
    f.cbocondition->UserSelect(0);
    EXPECT_TRUE(f.edChangeDate->Checked());
    EXPECT_EQ(f.cboDay2->Text(), "第一天");
}

TEST_F(OptFormTest, AFormWithoutOwnDatesSendsAnEmptyDynamicList) {
    // The bare base form has no options of its own, so nothing is offered to the dynamic-field
    // group.
    auto* f = Create<TfrmBaseOpt>(nullptr);
    f->SetModuleFileName("/opt/krv/ZPNR41C.so");
    f->HostServices = Variant(DispatchPtr(host_));
    ASSERT_TRUE(f->Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""})));
    f->Show();
    EXPECT_FALSE(f->pnlCondition->Visible()) << "no option of its own to keep in a scheme";
    user.Click(f->btnPeriod);
    EXPECT_EQ(f->cbocondition->Items()->Count(), 0);
    EXPECT_FALSE(f->gbDynamicFields->Enabled());
    // With CloseAfterSubmit off the form stays alive after btnOk; the test frees it itself, since
    // TearDown frees only form_.
    f->CloseAfterSubmit = false;
    user.Click(f->btnOk);
    const Variant rows = Jobs()[1];
    ASSERT_EQ(rows.ElementCount(), 1) << testing::PrintToString(Shown());
    // Column 6 of the queued row holds the dynamic list; with no own dates it is only its count,
    // 0.
    EXPECT_EQ(rows[0][6].ElementCount(), 1);
    EXPECT_EQ(rows[0][6][0].AsInteger(), 0);
    f->Free();
}

TEST_F(OptFormTest, LeavingAFieldNormalisesWhatWasTyped) {
    TfrmZpnr41& f = *OpenForm();
    user.TypeInto(f.me01, "202405");
    user.Click(f.btnPeriod);
    ASSERT_TRUE(f.btnPeriod->Down());
    // Each case types into a control, tabs away and checks the text the exit handler left.
    struct Case {
        TWinControl* control;
        const char* typed;
        const char* left;
    };
    user.Click(f.rdoEveryMonth);
    // Traced: a day of 40 becomes 31 and 0 becomes 1, an empty month step becomes 1, an empty hour
    // 0, "-0" minutes 0, and 45 stays.
    const Case monthly[] = {
        {f.meMonth_D, "\b40", "31"}, {f.meMonth_D, "\b0", "1"},  {f.meMonth_M1, "\b", "1"},
        {f.sePeriodHour, "\b", "0"}, {f.sePeriodMin, "\b-0", "0"}, {f.sePeriodMin, "\b45", "45"},
    };
    const auto run = [&](const Case& c) {
        SCOPED_TRACE(c.control->Name() + " typed " + c.typed);
        ASSERT_TRUE(user.TypeInto(c.control, c.typed));
        // The tab moves the focus away, which runs the exit normalisation before the text is read.
        user.Type("\t");
        EXPECT_EQ(dynamic_cast<TCustomEdit*>(c.control)->Text(), c.left);
    };
    for (const Case& c : monthly) run(c);
    user.Click(f.rbEveryHour);
    // Only digits, and one "." after a digit, are taken.
    const Case hourly[] = {{f.edEveryHour, "\ba1.2.3", "1.23"}, {f.edEveryHour, "\b.5", "5"}, {f.edEveryHour, "\b0", "1"}};
    for (const Case& c : hourly) run(c);

    // Typing a count or an end date chooses that end.
    user.TypeInto(f.meCycleRang_2, "\b3");
    EXPECT_TRUE(f.rbCycleRang_2->Checked());
    user.TypeInto(f.meEndDate, "20991231");
    EXPECT_TRUE(f.rbCycleRang_3->Checked());
}

TEST_F(OptFormTest, BadRunTimesAreRefusedAndNothingIsQueued) {
    struct Case {
        const char* name;
        std::function<void(TfrmZpnr41&, TUserDriver&)> drive;
        std::vector<std::string> shown;
        const char* focused;  // "" when the focus may be anywhere
    };
    const Case cases[] = {
        {"an hourly interval that is no number",
         [](TfrmZpnr41& f, TUserDriver& u) {
             u.Click(f.btnPeriod);
             u.Click(f.rbEveryHour);
             // SetText skips the key filtering, so the field holds text that typing could not
             // produce.
             f.edEveryHour->SetText("1..5");  // as a restored scheme may leave it
             u.Click(f.btnOk);
         },
         {Error(kRunTimeError)}, ""},
        {"an end date before the start",
         [](TfrmZpnr41& f, TUserDriver& u) {
             u.Click(f.btnPeriod);
             u.TypeInto(f.meStartDate, "20240513");
             u.TypeInto(f.meEndDate, "20240512");
             u.Click(f.btnOk);
         },
         {Error("退出日期不可早于开始日期!")}, "meEndDate"},
        {"a run date that is no date",
         [](TfrmZpnr41& f, TUserDriver& u) {
             u.ClickTab(f.pgOption, 1);
             u.Click(f.rdoExceptTime);
             f.edDate->SetText("2024/02/30");  // a day that would roll into March
             u.Click(f.btnOk);
         },
         {Error(kRunTimeError)}, ""},
        {"a run date typed wrong",
         [](TfrmZpnr41& f, TUserDriver& u) {
             u.ClickTab(f.pgOption, 1);
             u.Click(f.rdoExceptTime);
             // Month 13 is refused with the bare prefix and the focus returns to edDate, unlike a
             // set text, whose error carries the full message.
             u.TypeInto(f.edDate, "20241399");
             u.Click(f.btnOk);
         },
         {Error("执行时间设定错误: ")}, "edDate"},
    };
    // Each case gets its own form, since OpenForm frees the previous one; the dialog log is reset
    // so Shown holds only this case's dialogs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessDialogDriver().Reset();
        TfrmZpnr41& f = *OpenForm();
        user.TypeInto(f.me01, "202405");
        c.drive(f, user);
        Application->ProcessMessages();
        EXPECT_FALSE(destroyed_) << "the form stays open";
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(JobCount(Jobs()), 0);
        // ResultState 0 means no outcome; the split-button test shows 1 after a submission and 2
        // after a plain cancel.
        EXPECT_EQ(f.ResultState, 0);
        if (*c.focused) {
            EXPECT_EQ(user.FocusedControl()->Name(), c.focused);
        }
    }
}

TEST_F(OptFormTest, ReceiversChosenInTheDialogTravelWithTheJobByteForByte) {
    TfrmZpnr41& f = *OpenForm();
    user.TypeInto(f.me01, "202405");
    user.ClickTab(f.pgOption, 1);
    EXPECT_FALSE(f.btnNotify->Enabled());
    user.Click(f.chkNotify);
    EXPECT_TRUE(f.btnNotify->Enabled());
    EXPECT_EQ(f.NotifyReceivers,
              "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"DS\" Name=\"\" Type=\"5\" Msg=\"YNN\"/></Root>")
        << "the user alone, told by message";

    // The host's lookup offers the receivers of the company; the first is chosen.
    user.OnNextModal([&](TCustomForm& form) {
        auto& dialog = dynamic_cast<TfrmNotify&>(form);
        dialog.grReceive->UserClickCell(rcId, 1);
        user.PressKey(VK_F2);
        user.Click(dialog.BitBtn1);
    });
    user.Click(f.btnNotify);
    EXPECT_EQ(f.PortalStartup, "N") << "the portal settings were read";
    const std::string receivers = f.NotifyReceivers;
    EXPECT_NE(receivers.find("ID=\"ADMIN\" Name=\"系统管理员\""), std::string::npos) << receivers;

    user.Click(f.btnOk);
    const Variant rows = Jobs()[1];
    ASSERT_EQ(rows.ElementCount(), 1) << testing::PrintToString(Shown());
    // Column 7 of the queue row and slot 12 of the package's first element both hold the receivers
    // string unchanged.
    EXPECT_EQ(VarToStr(rows[0][7]), receivers);
    EXPECT_EQ(VarToStr(StoredPackage(VarToStr(rows[0][0]))[0][12]), receivers);
}

TEST_F(OptFormTest, TheSplitButtonKeepsTheFormOpenForMoreJobs) {
    TfrmZpnr41& f = *OpenForm();
    user.TypeInto(f.me01, "202405");
    EXPECT_TRUE(f.btnSpd->Visible());
    // btnSpd sits flush against btnOk's right edge.
    EXPECT_EQ(f.btnSpd->Left(), f.btnOk->Left() + f.btnOk->Width());

    // The popup driver answers the split button's menu with miOKNoExit; together with the btnOk
    // click, two jobs are queued and the form stays open.
    HeadlessPopupDriver().QueueChoice("miOKNoExit");
    user.Click(f.btnSpd);
    user.Click(f.btnOk);
    Application->ProcessMessages();
    EXPECT_FALSE(destroyed_);
    const Variant rows = Jobs()[1];
    ASSERT_EQ(rows.ElementCount(), 2);
    EXPECT_EQ(Shown(), (std::vector<std::string>{Info("作业已送出, 作业编号: " + VarToStr(rows[0][0])),
                                                 Info("作业已送出, 作业编号: " + VarToStr(rows[1][0]))}));
    EXPECT_EQ(f.ResultState, 1);
    // ResultText holds the number of the later of the two jobs.
    EXPECT_EQ(VarToStr(f.ResultText), VarToStr(rows[1][0]));

    // Cancel after a submission keeps its outcome.
    user.Click(f.btnCancel);
    EXPECT_EQ(f.ResultState, 1);
    // The close is posted, so the form is destroyed only once messages are processed.
    Application->ProcessMessages();
    EXPECT_TRUE(destroyed_);

    TfrmZpnr41& fresh = *OpenForm();
    user.Click(fresh.btnCancel);
    // A cancel with nothing submitted sets ResultState to 2.
    EXPECT_EQ(fresh.ResultState, 2);
}

TEST_F(OptFormTest, APresetRunSubmitsSilentlyAndARefusalIsShown) {
    TfrmZpnr41& f = *OpenForm();
    // After ApplyPresetPackage, the submission notice goes to MessageTextLog and no dialog is
    // shown.
    f.ApplyPresetPackage(VarArrayOf({2}));
    user.TypeInto(f.me01, "202405");
    f.CloseAfterSubmit = false;
    user.Click(f.btnOk);
    EXPECT_TRUE(Shown().empty());
    EXPECT_NE(f.MessageTextLog.find("作业已送出"), std::string::npos) << f.MessageTextLog;
    EXPECT_EQ(f.ResultState, 1);

    // The queue cannot take the job: the server's reason is shown, the form stays as it was.
    f.ResultState = 0;
    // Dropping the sequence table makes the server's queuing fail; only the start of the shown
    // message is compared.
    dbtest::OwnQuery drop(database_, "DROP TABLE KRVJOBSEQ");
    drop.Query().ExecSQL();
    user.Click(f.btnOk);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].rfind(Error("服务器执行错误: Request: the job could not be queued"), 0), 0u) << Shown()[0];
    EXPECT_EQ(f.ResultState, 0);
}

TEST_F(OptFormTest, F2OnTheRunAndRangeDatesPicksFromTheHostsCalendar) {
    // The host's day picker is replaced so F2 always returns 20240601, which the edits show as
    // 2024/06/01.
    host_->SetDayPicker([](const Variant&) { return std::string("20240601"); });
    TfrmZpnr41& f = *OpenForm();
    user.TypeInto(f.me01, "202405");
    user.Click(f.btnPeriod);
    for (TMaskEdit* edit : {f.meStartDate, f.meEndDate}) {
        SCOPED_TRACE(edit->Name());
        user.Focus(edit);
        user.PressKey(VK_F2);
        EXPECT_EQ(edit->Text(), "2024/06/01");
    }
    // Releasing the period button brings back the run page, where edDate is used.
    user.Click(f.btnPeriod);
    user.ClickTab(f.pgOption, 1);
    user.Click(f.rdoExceptTime);
    user.Focus(f.edDate);
    user.PressKey(VK_F2);
    EXPECT_EQ(f.edDate->Text(), "2024/06/01");
}

}  // namespace
}  // namespace krv::opttest
