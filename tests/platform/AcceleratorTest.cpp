// Accelerators: Alt and the letter marked with "&" in a caption, as a person presses them.
#include <gtest/gtest.h>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/UserDriver.h"
#include "tests/FormFixture.h"

namespace krv {
namespace {

// An edit holding the focus, then in tab order: a radio button, a check box, a push button, a
// second edit named by a label, and a disabled button.
class AcceleratorTest : public ShownFormFixture {
protected:
    void SetUp() override {
        ShownFormFixture::SetUp();
        edit = Make<TEdit>();
        radio = Make<TRadioButton>();
        radio->SetCaption("选项(&A)");
        check = Make<TCheckBox>();
        check->SetCaption("&Check");
        button = Make<TButton>();
        button->SetCaption("保存(&S)");
        // clicks counts only this button's OnClick calls, so the tests can tell a click from a
        // mere focus change.
        button->OnClick = [this](TObject*) { ++clicks; };
        named = Make<TEdit>();
        label = Make<TLabel>();
        label->SetCaption("&Name");
        // The label cannot take the focus itself, so its accelerator is expected to move the focus
        // to named instead.
        label->SetFocusControl(named);
        disabled = Make<TButton>();
        disabled->SetCaption("&Disabled");
        // Disabled, so Alt+D is expected to leave the focus on edit.
        disabled->SetEnabled(false);
        edit->SetFocus();
    }

    TEdit* edit = nullptr;
    TRadioButton* radio = nullptr;
    TCheckBox* check = nullptr;
    TButton* button = nullptr;
    TEdit* named = nullptr;
    TLabel* label = nullptr;
    TButton* disabled = nullptr;
    int clicks = 0;
};

TEST_F(AcceleratorTest, AltAndTheMarkedLetterReachesItsControl) {
    struct Case {
        const char* what;
        Word key;
        TWinControl* focused;
        bool checkChecked;
        bool radioChecked;
        int clicks;
    };
    // Each row gives the letter pressed with Alt, who holds the focus afterwards, both check
    // states and the click count. Only the check box toggles and only the push button clicks; the
    // radio button is focused yet stays unchecked.
    const Case cases[] = {
        {"radio button: focused only", 'A', radio, false, false, 0},
        {"check box: focused and toggled", 'C', check, true, false, 0},
        {"push button: focused and clicked", 'S', button, false, false, 1},
        {"label: its focus control", 'N', named, false, false, 0},
        {"disabled button: nothing", 'D', edit, false, false, 0},
        {"no such accelerator: nothing", 'X', edit, false, false, 0},
    };
    // Focus, check box and click count are reset first, so no case depends on the ones before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit->SetFocus();
        check->SetChecked(false);
        clicks = 0;
        user.PressKey(c.key, {ssAlt});
        EXPECT_EQ(form->ActiveControl(), c.focused);
        EXPECT_EQ(check->Checked(), c.checkChecked);
        EXPECT_EQ(radio->Checked(), c.radioChecked);
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST_F(AcceleratorTest, OnlyAltAloneMakesTheKeyAnAccelerator) {
    // Ctrl+Alt, no modifier and Shift each leave the key a plain keystroke.
    user.PressKey('S', {ssCtrl, ssAlt});
    user.PressKey('S');
    user.PressKey('S', {ssShift});
    EXPECT_EQ(form->ActiveControl(), edit);
    EXPECT_EQ(clicks, 0);
}

TEST_F(AcceleratorTest, TheFirstControlInTabOrderWinsAndConsumedKeysNeverArrive) {
    auto* second = Make<TButton>();
    second->SetCaption("另存(&S)");
    // Tab order 0 puts the new button ahead of button, whose caption marks the same letter;
    // button's click count staying 0 shows the later duplicate is not reached.
    second->SetTabOrder(0);
    user.PressKey('S', {ssAlt});
    EXPECT_EQ(form->ActiveControl(), second);
    EXPECT_EQ(clicks, 0);

    edit->SetFocus();
    // Zeroing the key in the focused control's OnKeyDown consumes it, so Alt+A must not reach the
    // radio button.
    edit->OnKeyDown = [](TObject*, Word& key, TShiftState) { key = 0; };
    user.PressKey('A', {ssAlt});
    EXPECT_EQ(form->ActiveControl(), edit);
}

TEST_F(AcceleratorTest, AButtonIsNotClickedWhenAnExitCheckKeepsTheFocus) {
    // The exit handler refocuses edit and so cancels the move; the button is expected to be
    // clicked only if the focus actually arrives.
    edit->OnExit = [this](TObject*) { edit->SetFocus(); };
    user.PressKey('S', {ssAlt});
    EXPECT_EQ(form->ActiveControl(), edit);
    EXPECT_EQ(clicks, 0);
}

TEST(AccelTest, TheLetterAfterASingleAmpersandIgnoringCase) {
    struct Case {
        const char* caption;
        Word key;
        bool accel;
    };
    // "&&" is an escaped ampersand, so "A&&B" marks nothing while "&&&B" is an escaped one
    // followed by &B; a trailing & marks nothing, case is ignored ("&s" matches 'S'), and digits
    // count.
    for (const Case& c : {Case{"&Save", 'S', true}, Case{"s&ave", 'A', true}, Case{"保存(&s)", 'S', true},
                          Case{"A&&B", 'B', false}, Case{"&&&B", 'B', true}, Case{"Save&", 'S', false},
                          Case{"&9", '9', true}, Case{"&Save", 'A', false}}) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(IsAccel(c.key, c.caption), c.accel);
    }
}

}  // namespace
}  // namespace krv
