// The base form: components adapted at creation (input methods, English-interface fonts,
// disabled button images), language packages of the class chain at show, code conversion and
// language texts.
#include "forms/KRForm.h"

#include <gtest/gtest.h>

#include "controls/KrvEdit.h"
#include "controls/SelectPnl.h"
#include "platform/Buttons.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "runtime/CodeConverter.h"
#include "runtime/LanguageController.h"
#include "tests/runtime/LangFixtures.h"

namespace krv {

// A base form and a job form built on it, as the module's forms are.
class TfrmChainBase : public TKRForm {
    KRV_CLASS(TfrmChainBase)
    explicit TfrmChainBase(TComponent* owner) : TKRForm(owner) {
        // Language packages address controls by component name, as the lblA and lblB elements in
        // the package tests show.
        SetName("frmChain");
        lblA = AddLabel("lblA", "设计A");
        lblB = AddLabel("lblB", "直接处理");
        edit = new TEdit(this);
        edit->SetName("edName");
        edit->SetParent(this);
        // Given an input method so that the creation test can see it cleared.
        edit->SetImeName("Chinese (Simplified) - Microsoft Pinyin");
    }
    TLabel* AddLabel(const char* name, const char* caption) {
        auto* label = new TLabel(this);
        label->SetName(name);
        label->SetParent(this);
        label->SetCaption(caption);
        return label;
    }
    TLabel* lblA;
    TLabel* lblB;
    TEdit* edit;
};

// Adds only its class name, which makes the chain TfrmChainJob, TfrmChainBase, TKRForm, each class
// with its own package file.
class TfrmChainJob : public TfrmChainBase {
    KRV_CLASS(TfrmChainJob)
    explicit TfrmChainJob(TComponent* owner) : TfrmChainBase(owner) {}
};

// Glyphs of one image and of two, on the buttons that get disabled images and one that does not.
class TfrmGlyphs : public TKRForm {
    KRV_CLASS(TfrmGlyphs)
    explicit TfrmGlyphs(TComponent* owner) : TKRForm(owner) {
        // A 16 by 16 glyph is one image. The 32 by 16 glyph below is two, and the lookup edit and
        // the select panel carry their own lookup buttons.
        speed = new TSpeedButton(this);
        speed->SetGlyph(Picture(16, 16).get());
        twoImages = new TBitBtn(this);
        twoImages->SetGlyph(Picture(32, 16).get());
        lookupEdit = new TKrBtnDBEdit(this);
        lookupEdit->SetParent(this);
        panel = new TSelectPanel(this);
        panel->SetParent(this);
    }
    static std::unique_ptr<TBitmap> Picture(int width, int height) {
        auto picture = std::make_unique<TBitmap>(width, height);
        picture->Fill(RGB(10, 20, 30));
        // The bottom-left pixel gives the glyph its transparent colour, as in the disabled-image
        // test.
        picture->SetPixel(0, height - 1, clFuchsia);
        return picture;
    }
    TSpeedButton* speed;
    TBitBtn* twoImages;
    TKrBtnDBEdit* lookupEdit;
    TSelectPanel* panel;
};

const TClassInfo& TfrmChainBase::StaticClassInfo() {
    // Each class is registered under its parent so that the chain can be walked from the job form
    // up to TKRForm.
    static const TClassInfo info = TClassBuilder<TfrmChainBase>("TfrmChainBase", TKRForm::StaticClassInfo()).Build();
    return info;
}

const TClassInfo& TfrmChainJob::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TfrmChainJob>("TfrmChainJob", TfrmChainBase::StaticClassInfo()).Build();
    return info;
}

const TClassInfo& TfrmGlyphs::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TfrmGlyphs>("TfrmGlyphs", TKRForm::StaticClassInfo()).Build();
    return info;
}

namespace {

using test::ScopedLangSettings;
using test::SettingsFor;
using test::TempFolder;

template <class F>
struct FormPtr {
    // The form is freed at the end of the scope. Declared after a test's language settings, it is
    // destroyed before those settings are restored.
    F* form = Create<F>(nullptr);
    ~FormPtr() { form->Free(); }
    F* operator->() const { return form; }
};

// Wraps package elements in a root element under a GB2312 declaration.
std::string Package(const std::string& body) { return "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root>" + body + "</Root>"; }

TEST(DisabledGlyphTest, OutlineOfDarkPixelsAndOfLightPixelsNextToTheBackground) {
    // 6 x 3, light grey with one dark pixel; the bottom-left pixel is the transparent colour.
    const TColor light = RGB(200, 200, 200);
    const TColor dark = RGB(100, 100, 100);
    const TColor transparent = RGB(0, 128, 0);
    TBitmap glyph(6, 3);
    glyph.Fill(light);
    glyph.SetPixel(2, 0, dark);
    glyph.SetPixel(0, 2, transparent);
    TBitmap original;
    original.Assign(&glyph);

    // The disabled image is drawn to the right of the original. Both a dark pixel and a light
    // pixel touching the background get the shadow colour, the pixel below and right of a shadowed
    // pixel gets the highlight, and everything else gets the button face.
    TKRForm::MakeDisabledGlyph(&glyph);

    // Twice as wide: 6 columns of the original followed by 6 of the disabled image.
    ASSERT_EQ(glyph.Width(), 12);
    ASSERT_EQ(glyph.Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(glyph.Pixel(x, y), original.Pixel(x, y)) << x << "," << y;

    const TColor face = ColorToRGB(clBtnFace);
    const TColor shadow = ColorToRGB(clBtnShadow);
    const TColor highlight = ColorToRGB(clBtnHighlight);
    struct Case {
        const char* what;
        int x, y;
        TColor expected;
    };
    const Case cases[] = {
        {"dark pixel: marked", 2, 0, shadow},
        {"light pixel beside the background: marked", 1, 2, shadow},
        {"light pixel above the background: marked", 0, 1, shadow},
        {"light pixel surrounded by the picture: not marked", 4, 1, face},
        {"below and right of a marked pixel: the highlight", 3, 1, highlight},
        {"the background itself", 0, 2, face},
    };
    // Offset by the original's width of 6 to read the disabled half.
    for (const Case& c : cases) EXPECT_EQ(glyph.Pixel(6 + c.x, c.y), c.expected) << c.what;
}

TEST(DisabledGlyphTest, NothingForAMissingOrEmptyBitmap) {
    TKRForm::MakeDisabledGlyph(nullptr);
    TBitmap empty;
    TKRForm::MakeDisabledGlyph(&empty);
    EXPECT_TRUE(empty.Empty());
}

TEST(KRFormCreateTest, OneImageGlyphsOfTheListedButtonsGetADisabledImage) {
    ScopedLangSettings settings(SettingsFor("936"));
    FormPtr<TfrmGlyphs> f;
    // The one-image glyph is doubled to 32 pixels and now counts two images. The two-image glyph
    // keeps its width of 32.
    EXPECT_EQ(f->speed->NumGlyphs(), 2);
    EXPECT_EQ(f->speed->Glyph()->Width(), 32);
    EXPECT_EQ(f->twoImages->NumGlyphs(), 2);
    EXPECT_EQ(f->twoImages->Glyph()->Width(), 32) << "a two-image glyph is left alone";

    for (TSpeedButton* lookup : {static_cast<TSpeedButton*>(f->lookupEdit->F2Button()),
                                 static_cast<TSpeedButton*>(f->panel->btnBegin()),
                                 static_cast<TSpeedButton*>(f->panel->btnFinal()),
                                 static_cast<TSpeedButton*>(f->panel->btnList())}) {
        ASSERT_FALSE(lookup->Glyph()->Empty()) << lookup->Name();
        EXPECT_EQ(lookup->NumGlyphs(), 2) << lookup->Name();
        // Each lookup button's glyph ends up with two square images side by side.
        EXPECT_EQ(lookup->Glyph()->Width(), 2 * lookup->Glyph()->Height()) << lookup->Name();
    }
}

TEST(KRFormCreateTest, InputMethodsClearedAndEnglishInterfaceFonts) {
    for (const char* ui : {"437", "936"}) {
        SCOPED_TRACE(ui);
        ScopedLangSettings settings(SettingsFor(ui));
        FormPtr<TfrmChainJob> f;
        // Cleared under both code pages.
        EXPECT_EQ(f->edit->ImeName(), "");
        EXPECT_EQ(f->GetUICodePage(), ui);
        const bool english = std::string(ui) == "437";
        for (TControl* control : {static_cast<TControl*>(f->edit), static_cast<TControl*>(f->lblA)}) {
            // Under an English interface (437), controls get Tahoma with GB2312_CHARSET; under 936
            // they get 宋体 with DEFAULT_CHARSET.
            EXPECT_EQ(control->Font()->Name(), english ? "Tahoma" : "宋体") << control->Name();
            EXPECT_EQ(control->Font()->Charset(), english ? GB2312_CHARSET : DEFAULT_CHARSET) << control->Name();
        }
    }
}

class KRFormLanguageTest : public ::testing::Test {
protected:
    void Write(const std::string& className, const std::string& body) {
        home.Write("MultiLanguage/CHS/" + className + ".Lng", Package(body));
    }
    TempFolder home;
    // Declared after home, so it is built with home's path and restored before the folder is
    // removed.
    ScopedLangSettings settings{SettingsFor("936", "936", "936", home.Path())};
};

TEST_F(KRFormLanguageTest, PackagesOfTheClassChainApplyAtTheFirstShowTheFormsOwnWinning) {
    // All three levels set lblB. The nearest class that names a control wins: lblB comes from
    // TfrmChainBase and lblA from the job's own package.
    Write("TKRForm", "<lblB Caption=\"基础\"/>");
    Write("TfrmChainBase", "<lblA Caption=\"通用\"/><lblB Caption=\"通用B\"/>");
    Write("TfrmChainJob", "<lblA Caption=\"作业\"/><sTitle Msg=\"作业标题\"/>");
    FormPtr<TfrmChainJob> f;
    EXPECT_EQ(f->lblA->Caption(), "设计A") << "nothing before the show";
    f->Show();
    EXPECT_EQ(f->lblA->Caption(), "作业");
    EXPECT_EQ(f->lblB->Caption(), "通用B");
    EXPECT_TRUE(f->LangController->Active());

    f->lblA->SetCaption("changed");
    f->Hide();
    f->Show();
    // Packages are applied only at the first show, so a caption changed afterwards survives hiding
    // and showing again.
    EXPECT_EQ(f->lblA->Caption(), "changed") << "applied at the first show only";

    // Texts come from the Msg attribute of the named class's package; a missing name returns the
    // default.
    EXPECT_EQ(f->GetLangText("TfrmChainJob", "sTitle", "默认", false), "作业标题");
    EXPECT_EQ(f->GetLangText("TfrmChainJob", "sMissing", "默认", true), "默认");
}

TEST_F(KRFormLanguageTest, WithoutPackagesOrWithABrokenOneTheDesignedTextsStay) {
    {
        FormPtr<TfrmChainJob> f;
        f->Show();
        EXPECT_EQ(f->lblA->Caption(), "设计A");
        // With no package at all the controller stays inactive and the designed captions remain.
        EXPECT_FALSE(f->LangController->Active());
    }
    // This package does not parse, so it is skipped.
    Write("TfrmChainBase", "<lblA Caption=\"unclosed\">");
    Write("TfrmChainJob", "<lblB Caption=\"作业\"/>");
    FormPtr<TfrmChainJob> f;
    f->Show();
    EXPECT_EQ(f->lblA->Caption(), "设计A");
    EXPECT_EQ(f->lblB->Caption(), "作业") << "the next package still applies";
}

TEST(KRFormConvertTest, ABig5InterfaceConvertsTheFormOnceAndItsDefaultTexts) {
    ScopedLangSettings settings(SettingsFor("950"));
    FormPtr<TfrmChainJob> f;
    EXPECT_EQ(f->GetUICodePage(), "950");
    EXPECT_EQ(f->GetSystemCodePage(), "936");
    EXPECT_FALSE(f->Converted);
    // A 950 interface over a 936 system converts the form's texts, and Converted keeps a second
    // call from converting them again.
    f->TranslateForm();
    EXPECT_TRUE(f->Converted);
    EXPECT_EQ(f->lblB->Caption(), test::kBig5Zhijie);
    f->TranslateForm();
    EXPECT_EQ(f->lblB->Caption(), test::kBig5Zhijie) << "never converted twice";
    // The last argument decides whether a default text is converted as well: with true, "后台" comes
    // back in Big5, and with false it is returned unchanged.
    EXPECT_EQ(f->GetLangText("TfrmChainJob", "sMissing", "后台", true), test::kBig5Houtai);
    EXPECT_EQ(f->GetLangText("TfrmChainJob", "sMissing", "后台", false), "后台");
}

}  // namespace
}  // namespace krv
