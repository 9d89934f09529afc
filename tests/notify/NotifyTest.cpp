// The receivers dialog driven as a user drives it: the receivers document built from the grid and
// loaded back, the grid's keys, receivers picked from the host's lookup or from the portal (on
// loopback, failing in the ways a portal fails), unreadable and hostile documents, and the dialog
// base with the portal user picker.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/BaseGene.h"
#include "forms/KRDialogCF.h"
#include "forms/KrNotify.h"
#include "forms/PortalUser.h"
#include "platform/Buttons.h"
#include "platform/CreateControl.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"
#include "platform/StringAlignGrid.h"
#include "platform/UserDriver.h"
#include "tests/web/WebFixtures.h"

namespace krv {
namespace {

// Every document the dialog writes starts with this declaration, so expected documents are built
// as kHead plus the Root element.
constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";
// Type="1" loads back as this cell text and Type="5" as kPortalUser; picking item 0 of the type
// list writes Type="1".
constexpr const char* kSystemUser = "1.系统用户";
constexpr const char* kPortalUser = "5.Portal用户";

// The options form as the dialog sees it: its user, company and a scripted host lookup.
class TfrmOptionsStandIn : public TfrmBaseGene {
    KRV_CLASS(TfrmOptionsStandIn)
    explicit TfrmOptionsStandIn(TComponent* owner) : TfrmBaseGene(owner) {}
    // Records each call as "table|kind|keys|text|T or F" and answers whatever lookupAnswer holds,
    // so a test can both script the pick and check how it was asked for.
    void LookupData(const std::string& table, const std::string& kind, const Variant& keys, const std::string& text,
                    bool multi, Variant& result) override {
        lookups.push_back(table + "|" + kind + "|" + VarToStr(keys) + "|" + text + "|" + (multi ? "T" : "F"));
        result = lookupAnswer;
    }
    std::vector<std::string> lookups;
    // An empty Variant stands for the user choosing nothing.
    Variant lookupAnswer;
};

// Built once, on first call, with TfrmBaseGene's class info as its parent.
const TClassInfo& TfrmOptionsStandIn::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TfrmOptionsStandIn>("TfrmOptionsStandIn", TfrmBaseGene::StaticClassInfo()).Build();
    return info;
}

class NotifyTest : public ::testing::Test {
protected:
    void SetUp() override {
        user.Reset();
        options = Create<TfrmOptionsStandIn>(nullptr);
        options->SetCaption("自动摊提折旧作业");
        options->UserId = "DS";
        options->CompanyId = "DEMO";
        setenv("TMPDIR", temp.Path().c_str(), 1);
    }
    void TearDown() override {
        options->Free();
        unsetenv("TMPDIR");
    }
    // Runs the dialog on the document; `act` works inside it as the user, who then presses `button`.
    std::string Edit(const std::string& document, std::function<void(TfrmNotify&)> act, bool ok = true,
                     const std::string& portalSwitch = "N", const std::string& address = "") {
        // Registered before EditReceivers shows the dialog, so it runs inside the modal loop; the
        // grid is focused first so that keys pressed in `act` reach it, and BitBtn1 (OK) or
        // BitBtn2 (Cancel) then closes the dialog.
        user.OnNextModal([&](TCustomForm& form) {
            auto& dialog = dynamic_cast<TfrmNotify&>(form);
            ASSERT_TRUE(user.Focus(dialog.grReceive));
            act(dialog);
            user.Click(ok ? dialog.BitBtn1 : dialog.BitBtn2);
        });
        // The answer is the document text; "N" comes back when no row has a receiver, as the tests
        // below expect.
        return EditReceivers(options, document, portalSwitch, address);
    }
    // Cells of a data row, columns 0 to 7 joined with "|".
    static std::string Row(TfrmNotify& dialog, int row) {
        // For example "A|王小明|139||1.系统用户|N|Y|N": id, name, mobile, mail, type, then the message,
        // SMS and mail flags.
        std::string cells;
        for (int col = 0; col < rcColumnCount; ++col) cells += (col ? "|" : "") + dialog.grReceive->Cells(col, row);
        return cells;
    }
    void TypeAt(TfrmNotify& dialog, int col, int row, const std::string& text) {
        // Clicking first puts the typed text into that cell rather than the one that had focus.
        dialog.grReceive->UserClickCell(col, row);
        user.Type(text);
    }

    TUserDriver user;
    TfrmOptionsStandIn* options = nullptr;
    test::TempFolder temp;
};

TEST_F(NotifyTest, RowsWithAReceiverMakeTheDocumentAndLoadBack) {
    // The grid starts with its heading row and one empty data row.
    const std::string document = Edit("N", [&](TfrmNotify& dialog) {
        TypeAt(dialog, rcId, 1, "A");
        TypeAt(dialog, rcName, 1, "王小明");
        TypeAt(dialog, rcMobile, 1, "139");
        dialog.grReceive->UserClickCheckBox(rcBySms, 1);
        // Space ticks and unticks a box; other typing leaves it.
        TypeAt(dialog, rcByMail, 1, " x");
        EXPECT_EQ(dialog.grReceive->Cells(rcByMail, 1), "Y");
        user.Type(" ");
        ASSERT_TRUE(dialog.grReceive->UserPickItem(rcType, 1, 0));
        // Down on the last row appends one; an empty row and a blank id are passed over.
        user.PressKey(VK_DOWN);
        // The first Down appends row 2 and the second appends row 3, where the blank id goes; the
        // third Down appends row 4 for C, giving five rows with the heading.
        user.PressKey(VK_DOWN);
        TypeAt(dialog, rcId, 3, " ");
        user.PressKey(VK_DOWN);
        TypeAt(dialog, rcId, 4, "C");
        EXPECT_EQ(dialog.grReceive->RowCount(), 5);
    });
    // Rows are renumbered R1, R2 without gaps; C has an empty name, written as Name="", while its
    // empty mobile, mail and type are left out.
    EXPECT_EQ(document, std::string(kHead) +
                            "<Root><R1 ID=\"A\" Name=\"王小明\" Mob=\"139\" Type=\"1\" Msg=\"NYN\"/>"
                            "<R2 ID=\"C\" Name=\"\" Msg=\"NNN\"/></Root>");

    // Loaded back, row by row; Cancel gives back the document as it came.
    const std::string kept = Edit(document, [&](TfrmNotify& dialog) {
        // The heading row plus the two receivers in the document.
        EXPECT_EQ(dialog.grReceive->RowCount(), 3);
        EXPECT_EQ(Row(dialog, 1), std::string("A|王小明|139||") + kSystemUser + "|N|Y|N");
        EXPECT_EQ(Row(dialog, 2), "C|||||N|N|N");
        // Changed, then cancelled, so the document comes back exactly as it went in.
        TypeAt(dialog, rcId, 1, "X");
    }, false);
    EXPECT_EQ(kept, document);
}

TEST_F(NotifyTest, CtrlDeleteRemovesTheRowAndEmptiesTheLastOne) {
    const std::string document = std::string(kHead) + "<Root><R1 ID=\"A\" Name=\"\" Msg=\"YNN\"/><R2 ID=\"B\" "
                                                      "Name=\"\" Msg=\"NNY\"/></Root>";
    // Ctrl+Delete on row 1 removes A and B moves up; deleting the only remaining row leaves one
    // empty row, so nothing is written and the answer is "N".
    EXPECT_EQ(Edit(document, [&](TfrmNotify& dialog) {
                  dialog.grReceive->UserClickCell(rcName, 1);
                  user.PressKey(VK_DELETE, {ssCtrl});
                  EXPECT_EQ(Row(dialog, 1), "B|||||N|N|Y");
                  user.PressKey(VK_DELETE, {ssCtrl});
                  EXPECT_EQ(dialog.grReceive->RowCount(), 2);
                  EXPECT_EQ(Row(dialog, 1), "|||||||");
              }),
              "N");
}

TEST_F(NotifyTest, DocumentsThatDoNotReadLeaveOneEmptyRow) {
    struct Case {
        const char* name;
        std::string document;
        std::string row1;
        int rows;
    };
    // rows 0 marks a case where only the id checks apply; the gap case still loads two data rows
    // with A first.
    const Case cases[] = {
        {"no receivers", "N", "|||||||", 2},
        {"empty", "", "|||||||", 2},
        {"not XML", "<Root><R1 ID=\"A\"", "|||||||", 2},
        {"a gap in the numbering", "<Root><R1 ID=\"A\"/><R3 ID=\"C\"/></Root>", "A|||||N|N|N", 3},
        {"an external entity", "<!DOCTYPE Root [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Root><R1 ID=\"&x;\"/></Root>",
         "", 0},
        {"nested entities", "<!DOCTYPE Root [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><Root><R1 ID=\"&c;\"/></Root>", "", 0},
    };
    for (const Case& c : cases) {
        Edit(c.document, [&](TfrmNotify& dialog) {
            const std::string id = dialog.grReceive->Cells(rcId, 1);
            // "root:" would mean the external file's contents were read into the cell.
            EXPECT_EQ(id.find("root:"), std::string::npos) << c.name;
            // Expanded, the nested entities would give 8 × 8 × 10 = 640 characters, far past this
            // bound.
            EXPECT_LT(id.size(), 16u) << c.name << ": an entity was expanded";
            // Returning only skips the remaining checks; Edit still presses Cancel afterwards.
            if (c.rows == 0) return;
            EXPECT_EQ(dialog.grReceive->RowCount(), c.rows) << c.name;
            EXPECT_EQ(Row(dialog, 1), c.row1) << c.name;
        }, false);
    }
}

TEST_F(NotifyTest, TheOptionsFormsDocumentShowsItsTypeOnlyWhenThePortalIsInUse) {
    const std::string document = std::string(kHead) + "<Root><R1 ID=\"DS\" Name=\"王小明\" Type=\"5\" Msg=\"YNN\"/></Root>";
    // The portal switch "Y" with an address turns the type column on; this pass presses no edit
    // button.
    Edit(document, [&](TfrmNotify& dialog) { EXPECT_EQ(Row(dialog, 1), "DS|王小明|||" + std::string(kPortalUser) + "|Y|N|N"); },
         false, "Y", "http://127.0.0.1:9/portal");
    // Without the portal the type is not offered: the cell stays empty and is not written back.
    EXPECT_EQ(Edit(document, [&](TfrmNotify& dialog) { EXPECT_EQ(Row(dialog, 1), "DS|王小明||||Y|N|N"); }),
              std::string(kHead) + "<Root><R1 ID=\"DS\" Name=\"王小明\" Msg=\"YNN\"/></Root>");
}

TEST_F(NotifyTest, HeadingsAndTheReceiverHint) {
    Edit("N", [&](TfrmNotify& dialog) {
        const char* headings[] = {"收件人", "姓名", "手机号码", "邮箱地址", "类型", "消息", "短信", "邮件"};
        // One heading for each of the eight columns, in the same order Row reads them.
        for (int col = 0; col < rcColumnCount; ++col) EXPECT_EQ(dialog.grReceive->Cells(col, 0), headings[col]);
        EXPECT_EQ(dialog.grReceive->CellHint(rcId, 1), "[F2]系统用户开窗");
        EXPECT_EQ(dialog.Caption(), "被通知人");
    }, false);
}

TEST_F(NotifyTest, F2AndTheEditButtonPickASystemUserFromTheHostsLookup) {
    // The first four values fill id, name, mobile and mail; the fifth does not appear in the
    // document.
    options->lookupAnswer = VarArrayOf({VarArrayOf({"U01", "李四", "13900000000", "li@example.com", "extra"})});
    const std::string document = Edit("N", [&](TfrmNotify& dialog) {
        dialog.grReceive->UserClickCell(rcId, 1);
        user.PressKey(VK_F2);
        user.PressKey(VK_DOWN);
        dialog.grReceive->UserClickEditButton(rcId, 2);
        // Column 1 has no edit button and F2 there picks nothing.
        dialog.grReceive->UserClickCell(rcName, 2);
        // Two lookups were made: F2 on row 1 and the edit button on row 2; F2 in the name column
        // adds none.
        user.PressKey(VK_F2);
    });
    ASSERT_EQ(options->lookups.size(), 2u);
    // Table KRVMA, kind 04, empty keys, empty text, a single choice.
    EXPECT_EQ(options->lookups[0], "KRVMA|04|||F");
    // A picked receiver also gets Type="1" and the flags "YNN".
    const std::string receiver = "ID=\"U01\" Name=\"李四\" Mob=\"13900000000\" Mail=\"li@example.com\" Type=\"1\" Msg=\"YNN\"/>";
    EXPECT_EQ(document, std::string(kHead) + "<Root><R1 " + receiver + "<R2 " + receiver + "</Root>");

    // Nothing chosen, or a short row: no receiver, or only what came.
    options->lookupAnswer = Variant();
    // F2 without a click still reaches the id cell, which Edit's focus on the grid leaves current.
    EXPECT_EQ(Edit("N", [&](TfrmNotify&) { user.PressKey(VK_F2); }), "N");
    // A one-value row fills only the id; Name="" is still written, with the same type and flags.
    options->lookupAnswer = VarArrayOf({"U02"});
    EXPECT_EQ(Edit("N", [&](TfrmNotify& dialog) {
                  dialog.grReceive->UserClickCell(rcId, 1);
                  user.PressKey(VK_F2);
              }),
              std::string(kHead) + "<Root><R1 ID=\"U02\" Name=\"\" Type=\"1\" Msg=\"YNN\"/></Root>");
}

// ---- the portal -----------------------------------------------------------------------------------

class NotifyPortalTest : public NotifyTest {
protected:
    // Picks through the portal at `address`; `pick` acts in the picker when it shows.
    std::string PickFromPortal(const std::string& address, std::function<void(TfrmPortalUser&)> pick = {}) {
        // The picker handler is registered from inside the notify dialog's handler, so it answers
        // the second modal window, the one opened by the edit button; without `pick` no handler is
        // set for it.
        return Edit("N", [&](TfrmNotify& dialog) {
            if (pick)
                user.OnNextModal([&](TCustomForm& form) { pick(dynamic_cast<TfrmPortalUser&>(form)); });
            dialog.grReceive->UserClickEditButton(rcId, 1);
        }, true, "Y", address);
    }
    // Empty when no message dialog has been shown.
    std::string LastDialogText() const { return user.LastDialog() ? user.LastDialog()->text : std::string(); }
};

TEST_F(NotifyPortalTest, APortalUserChosenInThePickerBecomesAReceiver) {
    test::TempFolder data;
    test::PortalProcess portal(data.Path());
    const std::string document = PickFromPortal(portal.Address(), [&](TfrmPortalUser& picker) {
        EXPECT_EQ(picker.Caption(), "被通知人");
        // The heading row plus the users the portal serves for this company; row 2 is user DS.
        EXPECT_EQ(picker.grUser->RowCount(), 5);
        EXPECT_EQ(picker.grUser->Cells(0, 0), "用户编号");
        picker.grUser->UserClickCell(0, 2);
        user.Click(picker.btnOk);
    });
    // Any message shown would be a failure, so its text is printed with the failure.
    EXPECT_EQ(user.Dialogs().size(), 0u) << LastDialogText();
    EXPECT_EQ(document, std::string(kHead) + "<Root><R1 ID=\"DS\" Name=\"王小明\" Type=\"5\" Msg=\"YNN\"/></Root>");

    // Cancel in the picker adds nobody.
    EXPECT_EQ(PickFromPortal(portal.Address(), [&](TfrmPortalUser& picker) { user.Click(picker.btnCancel); }), "N");
}

TEST_F(NotifyPortalTest, PortalFailuresAreShownAndAddNobody) {
    test::TempFolder data;
    test::PortalProcess portal(data.Path());
    // A company the portal does not know gives an error answer rather than a user list.
    options->CompanyId = "NOPE";
    EXPECT_EQ(PickFromPortal(portal.Address()), "N");
    ASSERT_NE(user.LastDialog(), nullptr);
    EXPECT_EQ(LastDialogText().rfind("Call portal webservice error! \n\r", 0), 0u) << LastDialogText();
    // After the head comes the portal's own description, so the text must be longer than the head.
    EXPECT_GT(LastDialogText().size(), std::string("Call portal webservice error! \n\r").size());
    EXPECT_EQ(user.LastDialog()->type, mtError);

    struct Case {
        const char* name;
        std::string body;
    };
    // One body is not well-formed XML and the other lacks the Status element, so neither yields a
    // description.
    const Case bodies[] = {
        {"a broken body", "<Answer><Status code=\"0\" Descr"},
        {"no status", "<Answer><Record><Field name=\"Id\" value=\"X\"/></Record></Answer>"},
    };
    for (const Case& c : bodies) {
        test::ScriptedHttpServer server(test::HttpResponse(200, c.body));
        user.ClearDialogs();
        EXPECT_EQ(PickFromPortal(server.Address()), "N") << c.name;
        // Only the missing description (blanks at most) follows the head.
        const std::string head = "Call portal webservice error! \n\r";
        EXPECT_EQ(LastDialogText().substr(0, head.size()), head) << c.name;
        EXPECT_EQ(LastDialogText().find_first_not_of(' ', head.size()), std::string::npos) << c.name;
        // The last modal window was the notify dialog, so no picker opened for either body.
        EXPECT_EQ(user.ModalShows().back().className, "TfrmNotify") << c.name << ": the picker showed";
    }

    // With the portal stopped the call itself fails, and the message then carries a "Result:"
    // part.
    portal.Stop();
    user.ClearDialogs();
    EXPECT_EQ(PickFromPortal(portal.Address()), "N");
    EXPECT_EQ(LastDialogText().rfind("Call portal webservice error! ", 0), 0u);
    EXPECT_NE(LastDialogText().find("\n\rResult:"), std::string::npos) << LastDialogText();
}

TEST_F(NotifyPortalTest, WithoutAnAddressTheEditButtonDoesNothing) {
    // An empty address makes the edit button neither call the portal nor fall back to the host's
    // lookup.
    EXPECT_EQ(PickFromPortal(""), "N");
    EXPECT_EQ(user.Dialogs().size(), 0u);
    EXPECT_EQ(options->lookups.size(), 0u);
}

TEST_F(NotifyPortalTest, TheRequestCarriesUserCompanyAndLocaleAsData) {
    test::ScriptedHttpServer server(test::HttpResponse(
        200, "<Answer><Status code=\"0\" Description=\"\"/><Record><Field name=\"Name\" value=\"nobody\"/></Record>"
             "<Record><Field name=\"Id\" value=\"U9\"/></Record></Answer>"));
    // Quote, less-than and ampersand must arrive escaped inside the request's user attribute.
    options->UserId = "a\"<b&";
    PickFromPortal(server.Address(), [&](TfrmPortalUser& picker) {
        // The record without an id is passed over.
        EXPECT_EQ(picker.grUser->RowCount(), 2);
        EXPECT_EQ(picker.grUser->Cells(0, 1), "U9");
        user.Click(picker.btnOk);
    });
    EXPECT_NE(server.LastRequest().find("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Request><Access><Authentication "
                                        "user=\"a&quot;&lt;b&amp;\" password=\"\"/> <Connection application=\"TOVAN\" "
                                        "source=\"\"/> <Organization name=\"DEMO\"/> <Locale language=\"zh_CN\"/>"
                                        "</Access> <RequestContent/></Request>"),
              std::string::npos)
        << server.LastRequest();
    // 936 maps to zh_CN and 950 to zh_TW; any other code page, the empty one included, gives
    // ch_US.
    for (const auto& [codePage, locale] : {std::pair{"936", "zh_CN"}, {"950", "zh_TW"}, {"437", "ch_US"}, {"", "ch_US"}})
        EXPECT_EQ(PortalLocale(codePage), locale) << codePage;
}

// ---- the dialog base and the picker ----------------------------------------------------------------

class TfrmTwoEdits : public TfrmKRDialog {
    KRV_CLASS(TfrmTwoEdits)
    explicit TfrmTwoEdits(TComponent* owner) : TfrmKRDialog(owner) {
        first = Add<TEdit>("edFirst");
        second = Add<TEdit>("edSecond");
        memo = Add<TMemo>("mmNote");
        button = Add<TButton>("btnGo");
        button->OnClick = TNotifyEvent(this, &TfrmTwoEdits::Clicked);
        first->OnKeyDown = TKeyEvent(this, &TfrmTwoEdits::FirstKeyDown);
    }
    template <class T>
    T* Add(const char* name) {
        // The dialog is both owner and parent of each control.
        return CreateControl<T>(this, this, name);
    }
    void Clicked(TObject*) { ++clicks; }
    // The first edit takes F3 as its own key.
    void FirstKeyDown(TObject*, Word& key, TShiftState) {
        keys.push_back(key);
        if (key == VK_F3) key = 0;
    }
    TEdit* first;
    TEdit* second;
    TMemo* memo;
    TButton* button;
    int clicks = 0;
    std::vector<Word> keys;
};

const TClassInfo& TfrmTwoEdits::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TfrmTwoEdits>("TfrmTwoEdits", TfrmKRDialog::StaticClassInfo()).Build();
    return info;
}

TEST_F(NotifyTest, DialogBaseTakesTheOwnersCaptionAndMovesOnWithEnter) {
    auto* dialog = Create<TfrmTwoEdits>(options);
    // With no caption of its own, the dialog shows the caption of its owner, the options form.
    EXPECT_EQ(dialog->Caption(), "自动摊提折旧作业");
    EXPECT_EQ(dialog->BorderStyle(), bsDialog);
    dialog->Show();
    ASSERT_TRUE(user.TypeInto(dialog->first, "ab\r"));
    EXPECT_EQ(user.FocusedControl(), dialog->second);
    // Enter moved the focus on and was not kept as text.
    EXPECT_EQ(dialog->first->Text(), "ab");
    // Multi-line text keeps its Enter; a focused button is pressed by it.
    ASSERT_TRUE(user.TypeInto(dialog->memo, "x\r"));
    EXPECT_EQ(user.FocusedControl(), dialog->memo);
    ASSERT_TRUE(user.Focus(dialog->button));
    user.PressKey(VK_RETURN);
    EXPECT_EQ(dialog->clicks, 1);

    // F2 to F4 reach the focused control once; one that takes its key gets the focus. The messages
    // name the control themselves.
    ASSERT_TRUE(user.Focus(dialog->first));
    dialog->keys.clear();
    user.PressKey(VK_F2);
    user.PressKey(VK_F3);
    EXPECT_EQ(dialog->keys, (std::vector<Word>{VK_F2, VK_F3}));
    ASSERT_TRUE(user.Focus(dialog->second));
    // The control travels in the message's last argument as a pointer; the first edit takes F3, so
    // focus moves to it.
    dialog->Perform(KRM_F3KEY, 0, reinterpret_cast<intptr_t>(dialog->first));
    EXPECT_EQ(user.FocusedControl(), dialog->first);
    dialog->Perform(KRM_F4KEY, 0, reinterpret_cast<intptr_t>(dialog->first));
    // F4 reaches the first edit and is recorded once without being taken.
    EXPECT_EQ(dialog->keys, (std::vector<Word>{VK_F2, VK_F3, VK_F3, VK_F4}));
    dialog->Free();
}

TEST_F(NotifyTest, PickerWithoutUsersOrCancelledAnswersFalse) {
    TPortalUser chosen{"kept", "kept"};
    // An empty user list answers false.
    EXPECT_FALSE(ChoosePortalUser(options, {}, chosen));
    user.OnNextModal([&](TCustomForm& form) {
        // Only the heading row: OK with no user to pick still answers false.
        EXPECT_EQ(dynamic_cast<TfrmPortalUser&>(form).grUser->RowCount(), 1);
        user.Click(dynamic_cast<TfrmPortalUser&>(form).btnOk);
    });
    EXPECT_FALSE(ChoosePortalUser(options, {}, chosen));
    user.AnswerNextModal(mrCancel);
    EXPECT_FALSE(ChoosePortalUser(options, {{"U1", "一"}}, chosen));
    // The cancelled call left `chosen` as it was.
    EXPECT_EQ(chosen.id, "kept");
    user.OnNextModal([&](TCustomForm& form) { user.Click(dynamic_cast<TfrmPortalUser&>(form).btnOk); });
    ASSERT_TRUE(ChoosePortalUser(options, {{"U1", "一"}, {"U2", "二"}}, chosen));
    // OK without a click picks the first user.
    EXPECT_EQ(chosen.id + chosen.name, "U1一");
}

}  // namespace
}  // namespace krv
