/*
 * Tests focus movement, tab order, alignment, bounds, fonts, handles, peers and painting on the
 * kit form, boxes, edits and button. The fixture builds a form holding two boxes of two edits each
 * plus a button, and FocusLog records the enter and exit events of each, in order, for the
 * sequence checks. TUserDriver presses keys the way a person would. TearDown frees the form, which
 * owns every control made with it, then calls Application->ClearMessages.
 */
#include "platform/Controls.h"

#include <gtest/gtest.h>

#include "GuiTestKit.h"
#include "platform/Forms.h"

namespace krv {
namespace {

using namespace testkit;

// A form with two boxes, two edits in each, and a button outside them:
//   form: boxA(edA1, edA2), boxB(edB1, edB2), btn
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        user.Reset();
        form = Create<TKitForm>(nullptr);
        boxA = Make<TKitBox>(form, form, "boxA");
        edA1 = Make<TKitEdit>(form, boxA, "edA1");
        edA2 = Make<TKitEdit>(form, boxA, "edA2");
        boxB = Make<TKitBox>(form, form, "boxB");
        edB1 = Make<TKitEdit>(form, boxB, "edB1");
        edB2 = Make<TKitEdit>(form, boxB, "edB2");
        btn = Make<TKitButton>(form, form, "btn");
        // Boxes are watched too, so container enter and exit events appear in the log.
        for (TWinControl* c : {static_cast<TWinControl*>(boxA), static_cast<TWinControl*>(edA1),
                               static_cast<TWinControl*>(edA2), static_cast<TWinControl*>(boxB),
                               static_cast<TWinControl*>(edB1), static_cast<TWinControl*>(edB2),
                               static_cast<TWinControl*>(btn)})
            log.Watch(c);
    }
    void TearDown() override {
        if (form) form->Free();
        Application->ClearMessages();
    }

    TUserDriver user;
    FocusLog log;
    TKitForm* form = nullptr;
    TKitBox* boxA = nullptr;
    TKitBox* boxB = nullptr;
    TKitEdit* edA1 = nullptr;
    TKitEdit* edA2 = nullptr;
    TKitEdit* edB1 = nullptr;
    TKitEdit* edB2 = nullptr;
    TKitButton* btn = nullptr;
};

TEST_F(ControlsTest, FocusChangeExitsOutwardThenEntersInward) {
    form->Show();
    EXPECT_TRUE(edA1->Focused());  // the first control in tab order
    EXPECT_EQ(log.events, (std::vector<std::string>{"enter boxA", "enter edA1"}));

    log.events.clear();
    edA2->SetFocus();  // same container: no container events
    EXPECT_EQ(log.events, (std::vector<std::string>{"exit edA1", "enter edA2"}));

    log.events.clear();
    edB2->SetFocus();
    // Exits run from the focused control outward to the container being left; enters run from the
    // container being entered inward to the target.
    EXPECT_EQ(log.events, (std::vector<std::string>{"exit edA2", "exit boxA", "enter boxB", "enter edB2"}));

    log.events.clear();
    btn->SetFocus();
    // btn sits on the form itself, so only boxB is exited and no container is entered.
    EXPECT_EQ(log.events, (std::vector<std::string>{"exit edB2", "exit boxB", "enter btn"}));
    EXPECT_EQ(form->FocusedControl(), btn);
}

TEST_F(ControlsTest, ActiveControlNamesTheTargetWhileExitRuns) {
    form->Show();
    TWinControl* seenDuringExit = nullptr;
    // Read inside OnExit: ActiveControl already names btn while the change is still under way.
    edA1->OnExit = [&](TObject*) { seenDuringExit = form->ActiveControl(); };
    btn->SetFocus();
    EXPECT_EQ(seenDuringExit, btn);
}

TEST_F(ControlsTest, ExitHandlerThatRefocusesCancelsTheRestOfTheChange) {
    form->Show();
    edA1->OnExit = [&](TObject*) {
        log.events.push_back("exit edA1");
        // Refocusing the control being left stops the change: boxA is not exited, and neither boxB
        // nor edB1 is entered.
        edA1->SetFocus();
    };
    edB1->SetFocus();
    EXPECT_EQ(log.events, (std::vector<std::string>{"enter boxA", "enter edA1", "exit edA1"}));
    EXPECT_TRUE(edA1->Focused());
    EXPECT_FALSE(edB1->Focused());
}

TEST_F(ControlsTest, ExitHandlerMovingTheFocusElsewhereDoesNotExitTwice) {
    form->Show();
    edA1->OnExit = [&](TObject*) {
        log.events.push_back("exit edA1");
        // The change is redirected to btn; the expected log holds edA1's exit once, from this
        // handler, followed by boxA's exit and btn's enter.
        btn->SetFocus();
    };
    edB1->SetFocus();
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"enter boxA", "enter edA1", "exit edA1", "exit boxA", "enter btn"}));
    EXPECT_TRUE(btn->Focused());
}

TEST_F(ControlsTest, CanFocusNeedsVisibleAndEnabledParentsAndSetFocusOtherwiseDoesNothing) {
    form->Show();
    edB1->SetFocus();
    // A disabled parent makes its child unfocusable, and SetFocus on it is then expected to leave
    // the focus on edB1.
    boxA->SetEnabled(false);
    EXPECT_FALSE(edA1->CanFocus());
    edA1->SetFocus();
    EXPECT_TRUE(edB1->Focused());
    boxA->SetEnabled(true);
    // A hidden child is unfocusable while its visible sibling in the same box still can focus.
    edA2->SetVisible(false);
    EXPECT_FALSE(edA2->CanFocus());
    EXPECT_TRUE(edA1->CanFocus());

    // Not on a form at all.
    auto* loose = Create<TKitEdit>(nullptr);
    EXPECT_FALSE(loose->CanFocus());
    loose->SetFocus();
    loose->Free();
}

TEST_F(ControlsTest, HiddenFormOnlyRecordsTheActiveControlUntilShown) {
    // Before Show, SetFocus only records ActiveControl: no events fire and the control reports not
    // focused. Show then enters the recorded control rather than the first one in tab order.
    edB2->SetFocus();
    EXPECT_EQ(form->ActiveControl(), edB2);
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(edB2->Focused());
    form->Show();
    EXPECT_EQ(log.events, (std::vector<std::string>{"enter boxB", "enter edB2"}));
}

TEST_F(ControlsTest, HidingOrFreeingTheFocusedControlLeavesNoDanglingFocus) {
    form->Show();
    edA2->SetFocus();
    log.events.clear();
    // Hiding the container of the focused control exits both and leaves no active control.
    boxA->SetVisible(false);
    EXPECT_EQ(form->ActiveControl(), nullptr);
    EXPECT_EQ(log.events, (std::vector<std::string>{"exit edA2", "exit boxA"}));

    boxA->SetVisible(true);
    edA2->SetFocus();
    // Freeing the focused control clears ActiveControl, and FocusedControl falls back to its
    // parent box.
    edA2->Free();
    EXPECT_EQ(form->ActiveControl(), nullptr);
    EXPECT_EQ(form->FocusedControl(), boxA);
    edA1->SetFocus();  // the walk starts from a live control
    EXPECT_TRUE(edA1->Focused());
}

TEST_F(ControlsTest, FreedWindowedControlsLeaveTheTabListsAndTabbingGoesOn) {
    form->Show();
    edB2->SetFocus();
    edB1->Free();
    EXPECT_EQ(boxB->TabList(), (std::vector<TWinControl*>{edB2}));
    boxA->Free();  // with its children, which the form owns
    EXPECT_EQ(form->TabList(), (std::vector<TWinControl*>{boxB, btn}));
    // Seven components minus edB1 minus boxA with its two edits leaves three: boxB, edB2 and btn.
    EXPECT_EQ(form->ComponentCount(), 3);
    std::vector<std::string> visited;
    // From edB2, Tab goes to btn, wraps to edB2 (the only other focusable control left), then to
    // btn again.
    for (int i = 0; i < 3; ++i) {
        user.PressKey(VK_TAB);
        visited.push_back(form->ActiveControl()->Name());
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"btn", "edB2", "btn"}));
}

TEST_F(ControlsTest, AnExitHandlerThatFreesTheTargetEndsTheFocusChange) {
    form->Show();
    edA1->SetFocus();
    edA1->OnExit = [this](TObject*) {
        // Freeing the target inside the leaving control's exit handler ends the change with no
        // active control; the next Tab then lands on edA1, the first focusable control.
        edB1->Free();
        edB1 = nullptr;
    };
    edB1->SetFocus();
    EXPECT_EQ(form->ActiveControl(), nullptr);
    edA1->OnExit.Clear();
    user.PressKey(VK_TAB);
    EXPECT_EQ(form->ActiveControl(), edA1);
}

TEST_F(ControlsTest, TabOrderIsDenseAndRenumbersSiblings) {
    EXPECT_EQ(boxA->TabOrder(), 0);
    EXPECT_EQ(btn->TabOrder(), 2);
    // Tab order stays dense: moving btn to 0 pushes boxA to 1 and boxB to 2.
    btn->SetTabOrder(0);
    EXPECT_EQ(btn->TabOrder(), 0);
    EXPECT_EQ(boxA->TabOrder(), 1);
    EXPECT_EQ(boxB->TabOrder(), 2);
    // An order past the end, 99 here, is clamped to the last place, 2, and boxB moves up to close
    // the gap.
    boxA->SetTabOrder(99);
    EXPECT_EQ(boxA->TabOrder(), 2);
    EXPECT_EQ(boxB->TabOrder(), 1);
    btn->SetParent(nullptr);
    // Without a parent the order reads -1 and the remaining siblings renumber from 0; btn is put
    // back afterwards.
    EXPECT_EQ(btn->TabOrder(), -1);
    EXPECT_EQ(boxB->TabOrder(), 0);
    btn->SetParent(form);
}

TEST(TabOrderLoadingTest, StoredOrdersApplyWhenLoadingEnds) {
    auto* form = Create<TKitForm>(nullptr);
    // Orders set while loading are applied at EndLoading, which sorts the siblings by them: b(0),
    // c(1), a(2).
    form->BeginLoading();
    auto* a = Make<TKitEdit>(form, form, "a");
    auto* b = Make<TKitEdit>(form, form, "b");
    auto* c = Make<TKitEdit>(form, form, "c");
    a->SetTabOrder(2);
    b->SetTabOrder(0);
    c->SetTabOrder(1);
    form->EndLoading();
    EXPECT_EQ(form->TabList(), (std::vector<TWinControl*>{b, c, a}));
    EXPECT_EQ(a->TabOrder(), 2);
    form->Free();
}

TEST_F(ControlsTest, TabWalksTheTabOrderAcrossContainersAndWraps) {
    // edA2 without a tab stop and disabled edB1 are skipped by Tab, though GetTabOrderList below
    // still lists them along with the boxes.
    edA2->SetTabStop(false);
    edB1->SetEnabled(false);
    form->Show();
    std::vector<std::string> visited;
    // Each name is recorded before its press, so four presses visit edA1, edB2, btn and wrap to
    // edA1, leaving edB2 active; two Shift+Tabs then go edB2 to edA1 to btn.
    for (int i = 0; i < 4; ++i) {
        visited.push_back(form->ActiveControl()->Name());
        user.PressKey(VK_TAB);
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"edA1", "edB2", "btn", "edA1"}));
    EXPECT_EQ(form->ActiveControl(), edB2);
    user.PressKey(VK_TAB, {ssShift});
    user.PressKey(VK_TAB, {ssShift});
    EXPECT_EQ(form->ActiveControl(), btn);  // backwards, wrapping

    std::vector<TWinControl*> list;
    form->GetTabOrderList(list);
    EXPECT_EQ(list, (std::vector<TWinControl*>{boxA, edA1, edA2, boxB, edB1, edB2, btn}));
}

TEST_F(ControlsTest, AlignPlacesChildrenInTheClientArea) {
    auto* panel = Make<TKitBox>(form, form, "panel");
    panel->SetBounds(0, 0, 200, 100);
    auto* top = Make<TKitBox>(form, panel, "top");
    auto* bottom = Make<TKitBox>(form, panel, "bottom");
    auto* left = Make<TKitBox>(form, panel, "left");
    auto* client = Make<TKitBox>(form, panel, "client");
    top->SetHeight(10);
    bottom->SetHeight(20);
    left->SetWidth(30);
    top->SetAlign(alTop);
    bottom->SetAlign(alBottom);
    left->SetAlign(alLeft);
    client->SetAlign(alClient);
    // Top takes the upper 10 across the full 200, bottom the lower 20 (80 to 100), left takes 30
    // of the band between them (10 to 80), and client fills the rest: 30 to 200 by 10 to 80.
    EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 200, 10));
    EXPECT_EQ(bottom->BoundsRect(), Rect(0, 80, 200, 100));
    EXPECT_EQ(left->BoundsRect(), Rect(0, 10, 30, 80));
    EXPECT_EQ(client->BoundsRect(), Rect(30, 10, 200, 80));
    panel->SetHeight(20);  // too small: extents are clamped at 0
    // At height 20, top (10) and bottom (20) already use more than the panel has, so client's
    // height is clamped to 0 while its width stays 200 - 30 = 170.
    EXPECT_EQ(client->Height(), 0);
    EXPECT_EQ(client->Width(), 170);
}

TEST_F(ControlsTest, BoundsAreClampedAndConstrained) {
    // A negative width and height are clamped to 0, leaving an empty rect at the given origin.
    btn->SetBounds(5, 6, -10, -1);
    EXPECT_EQ(btn->BoundsRect(), Rect(5, 6, 5, 6));
    form->Constraints()->MinWidth = 400;
    // MinWidth raises the requested 100 to 400.
    form->SetWidth(100);
    EXPECT_EQ(form->Width(), 400);
    TPoint screen = edA1->ClientToScreen(Point(1, 1));
    EXPECT_EQ(edA1->ScreenToClient(screen), Point(1, 1));
    // No bounds were set on boxA or edA1, so mapping the point to the form leaves it unchanged.
    EXPECT_EQ(edA1->ClientToParent(Point(1, 1), form), Point(1, 1));
}

TEST_F(ControlsTest, ParentFontFollowsUntilTheControlSetsItsOwn) {
    form->Font()->SetName("宋体");
    form->Font()->SetHeight(-13);
    EXPECT_EQ(edA1->Font()->Name(), "宋体");
    EXPECT_TRUE(edA1->ParentFont());
    // Changing only the height on edA1's own font clears ParentFont, after which the form's font
    // changes no longer reach it while edA2 still follows them; SetParentFont(true) takes the
    // form's font again, height -13 included.
    edA1->Font()->SetHeight(-20);
    EXPECT_FALSE(edA1->ParentFont());
    form->Font()->SetName("Tahoma");
    EXPECT_EQ(edA1->Font()->Name(), "宋体");
    EXPECT_EQ(edA2->Font()->Name(), "Tahoma");
    edA1->SetParentFont(true);
    EXPECT_EQ(edA1->Font()->Height(), -13);
}

TEST_F(ControlsTest, HandlesResolveOnlyLiveControls) {
    HWND handle = edA1->Handle();
    EXPECT_NE(handle, 0);
    EXPECT_EQ(FindControl(handle), edA1);
    // Repeated Handle calls return the same value; after Free, FindControl no longer maps that
    // handle, and handle 0 is not a window.
    EXPECT_EQ(edA1->Handle(), handle);
    edA1->Free();
    EXPECT_EQ(FindControl(handle), nullptr);
    EXPECT_FALSE(IsWindow(0));
}

struct RecordingPeer : TControlPeer {
    std::vector<TPeerChange>* changes;
    explicit RecordingPeer(std::vector<TPeerChange>* c) : changes(c) {}
    // Appends each notification, so the test can check both their kinds and their order.
    void Changed(TControl&, TPeerChange change) override { changes->push_back(change); }
};

TEST_F(ControlsTest, PeerIsToldOfVisibleChanges) {
    std::vector<TPeerChange> changes;
    edA1->SetPeer(std::make_unique<RecordingPeer>(&changes));
    edA1->SetText("x");
    edA1->SetEnabled(false);
    edA1->SetBounds(1, 2, 3, 4);
    edA1->SetColor(clRed);
    edA1->Font()->SetHeight(-20);
    // Each setter is expected to send exactly one change, in call order, and a change to the
    // control's font reports Font.
    EXPECT_EQ(changes, (std::vector<TPeerChange>{TPeerChange::Text, TPeerChange::Enabled, TPeerChange::Bounds,
                                                 TPeerChange::Color, TPeerChange::Font}));
    // Removed before changes goes out of scope, since the peer holds a pointer to it.
    edA1->SetPeer(nullptr);
}

TEST_F(ControlsTest, GraphicControlsPaintOnTheirCanvasAfresh) {
    struct TPainted : TGraphicControl {
        explicit TPainted(TComponent* o) : TGraphicControl(o) {}
        void Paint() override { Canvas()->TextOut(0, 0, Caption()); }
    };
    auto* painted = new TPainted(form);
    painted->SetCaption("A");
    painted->Repaint();
    painted->Repaint();
    // Two repaints leave one operation: each Paint starts on a fresh canvas instead of adding to
    // the old one.
    ASSERT_EQ(painted->Canvas()->Operations().size(), 1u);
    EXPECT_EQ(painted->Canvas()->Operations()[0].text, "A");
}

}  // namespace
}  // namespace krv
