/*
 * Supplies the behaviour shared by the module's forms. The constructor sets the defaults and
 * creates the converter and the language controller; FormCreate adapts each owned component (input
 * method, English font, disabled glyphs); FormShow applies the language packages once and
 * TranslateForm converts texts once. The text and message helpers forward to the converter or the
 * language reader. MakeDisabledGlyph builds an embossed grey image from a glyph's outline and
 * appends it beside the original, which AddDisabledImage uses for one-image buttons.
 */
#include "forms/KRForm.h"

#include "controls/KrvEdit.h"
#include "controls/SelectPnl.h"
#include "platform/Buttons.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "runtime/CodeConverter.h"
#include "runtime/LanguageController.h"

namespace krv {

namespace {

// Compared as text with the converter's UI code page.
constexpr const char* kEnglishCodePage = "437";

// A one-image glyph gets its disabled image beside it.
template <class Button>
void AddDisabledImage(Button* button) {
    // Only a button with exactly one non-empty glyph image is changed; as NumGlyphs becomes 2, a
    // second call finds 2 and leaves the doubled strip alone.
    if (!button || button->NumGlyphs() != 1 || !button->Glyph() || button->Glyph()->Empty()) return;
    TKRForm::MakeDisabledGlyph(button->Glyph());
    button->SetNumGlyphs(2);
}

void AddDisabledImages(TComponent* component) {
    if (auto* speed = dynamic_cast<TSpeedButton*>(component)) AddDisabledImage(speed);
    if (auto* bitmapButton = dynamic_cast<TBitBtn*>(component)) AddDisabledImage(bitmapButton);
    if (auto* lookupEdit = dynamic_cast<TKrBtnDBEdit*>(component)) AddDisabledImage(lookupEdit->F2Button());
    // Each of the panel's three lookup buttons is handled; a null one is skipped by
    // AddDisabledImage.
    if (auto* panel = dynamic_cast<TSelectPanel*>(component))
        for (TF2Button* button : {panel->btnBegin(), panel->btnFinal(), panel->btnList()}) AddDisabledImage(button);
}

// The system's default input method is used.
void ClearImeName(TComponent* component) {
    const TPropInfo* prop = GetPropInfo(component, "ImeName");
    // Only a writable string property of that name is cleared; components without it are left as
    // they are.
    if (prop && prop->Kind() == tkString && prop->IsWritable()) SetStrProp(component, *prop, "");
}

void UseEnglishInterfaceFont(TComponent* component) {
    const TPropInfo* prop = GetPropInfo(component, "Font");
    if (!prop || prop->Kind() != tkClass) return;
    // The cast skips a Font property that holds no TFont, or nothing.
    if (auto* font = dynamic_cast<TFont*>(GetObjectProp(component, *prop))) {
        font->SetCharset(GB2312_CHARSET);
        font->SetName("Tahoma");
    }
}

bool IsDark(TColor color) {
    const TColor rgb = ColorToRGB(color);
    // Dark means a channel sum below 384: (100,100,100) sums to 300 and is dark, (128,128,128)
    // sums to 384 and is not.
    return GetRValue(rgb) + GetGValue(rgb) + GetBValue(rgb) < 384;
}

// One of the four neighbours (clamped at the edges) is transparent: the pixel lies on the
// picture's outline.
bool TouchesTransparent(const TBitmap& bitmap, int x, int y, TColor transparent) {
    const int right = bitmap.Width() - 1;
    const int bottom = bitmap.Height() - 1;
    // At an edge the clamped neighbour is the pixel itself, which is never transparent where this
    // is called, so a pixel at x = 0 is tested against three real neighbours.
    return bitmap.Pixel(x, std::max(y - 1, 0)) == transparent || bitmap.Pixel(x, std::min(y + 1, bottom)) == transparent ||
           bitmap.Pixel(std::max(x - 1, 0), y) == transparent || bitmap.Pixel(std::min(x + 1, right), y) == transparent;
}

}  // namespace

const TClassInfo& TKRForm::StaticClassInfo() {
    // Registers the class as creatable, under the class info of TForm, with FormCreate and
    // FormShow reachable by name; built on the first call.
    static const TClassInfo info = TClassBuilder<TKRForm>("TKRForm", TForm::StaticClassInfo())
                                       .Creatable()
                                       .Method("FormCreate", &TKRForm::FormCreate)
                                       .Method("FormShow", &TKRForm::FormShow)
                                       .Build();
    return info;
}

TKRForm::TKRForm(TComponent* owner) : TForm(owner) {
    Font()->SetName("宋体");
    Font()->SetHeight(-13);
    SetColor(clBtnFace);
    SetKeyPreview(true);
    SetPosition(poScreenCenter);
    SetScaled(false);
    SetShowHint(true);
    SetPixelsPerInch(96);
    // Created here because FormCreate, FormShow and the text helpers use KrConverter and
    // LangController without a null check.
    KrConverter = Create<TCodeConverter>(this);
    KrConverter->SetName("KrConverter");
    KrConverter->SetDesignType(dtClient);
    LangController = Create<TKrLangController>(this);
    LangController->SetName("LangController");
    OnCreate = TNotifyEvent(this, &TKRForm::FormCreate);
    OnShow = TNotifyEvent(this, &TKRForm::FormShow);
}

void TKRForm::FormCreate(TObject*) {
    // FormShow applies packages only while ApplyLanguages is set; being public, it can be cleared
    // after this to skip them.
    Converted = false;
    ApplyLanguages = true;
    // Decided once for the whole loop; any other UI code page keeps the components' fonts.
    const bool englishInterface = GetUICodePage() == kEnglishCodePage;
    for (TComponent* component : ComponentList()) AdaptComponent(component, englishInterface);
}

void TKRForm::AdaptComponent(TComponent* component, bool englishInterface) {
    ClearImeName(component);
    if (englishInterface) UseEnglishInterfaceFont(component);
    AddDisabledImages(component);
}

void TKRForm::FormShow(TObject*) {
    // Packages are applied at the first show only, like the one-time TranslateForm.
    if (!ApplyLanguages || languagesApplied_) return;
    // Marked before applying, so an exception escaping ApplyLanguagePackages does not bring a
    // retry at the next show.
    languagesApplied_ = true;
    ApplyLanguagePackages(this, true);
}

void TKRForm::TranslateForm() {
    if (Converted) return;
    // Set first: a conversion that fails half-way must not convert the converted texts again.
    Converted = true;
    KrConverter->ConvertForm(this, true);
}

int TKRForm::MessageDlgConverted(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    return KrConverter->ShowConvertedMessage(text, type, buttons);
}

std::string TKRForm::GetSystemCodePage() const { return KrConverter->SystemCodePage(); }

std::string TKRForm::GetUICodePage() const { return KrConverter->UICodePage(); }

std::string TKRForm::GetLangText(const std::string& className, const std::string& key, const std::string& defaultText,
                                 bool convertDefault) {
    // With convertDefault the fallback text is passed through DesignToScreen first, so a key
    // missing from the package yields a default shown as the interface shows design texts.
    return ReadLangMessage(false, className, key, convertDefault ? DesignToScreen(defaultText) : defaultText);
}

void TKRForm::ApplyLanguagePackages(TCustomForm* target, bool wholeChain) {
    if (!target) return;
    // Each class name selects a package, read in turn into the same target, so a later class's
    // package overwrites texts an earlier one set.
    const std::vector<std::string> classNames =
        wholeChain ? GetClassChain(target->ClassInfo(), "TForm") : std::vector<std::string>{target->ClassName()};
    for (const std::string& className : classNames) {
        LangController->SetLangPackageName(className);
        // A class with no package file, or one that does not exist, is skipped without activating
        // the controller.
        if (LangController->PackageFile().empty() || !FileExists(LangController->PackageFile())) continue;
        try {
            LangController->SetActive(true);
            LangController->Reader().ReadComponent(target);
        } catch (const Exception&) {
            // A package that does not load leaves the texts as they were; the next one may.
        }
    }
}

std::string TKRForm::DesignToScreen(const std::string& text) const { return VarToStr(KrConverter->DesignToScreen(text)); }

void TKRForm::MakeDisabledGlyph(TBitmap* bitmap) {
    if (!bitmap || bitmap->Empty()) return;
    const int width = bitmap->Width();
    const int height = bitmap->Height();
    // The transparent colour marks the background: it is kept off the mask and fills the widened
    // strip.
    const TColor transparent = bitmap->TransparentColor();

    // The outline: dark pixels, and light ones next to the transparent background.
    TBitmap mask(width, height);
    mask.SetPixelFormat(pf1bit);
    mask.Fill(clWhite);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const TColor pixel = bitmap->Pixel(x, y);
            // A light pixel inside the picture that borders no background stays off the mask, so
            // flat light areas vanish and only edges and dark detail remain.
            if (pixel != transparent && (IsDark(pixel) || TouchesTransparent(*bitmap, x, y, transparent)))
                mask.SetPixel(x, y, clBlack);
        }

    // Embossed: the outline in highlight one pixel down and right, then in shadow over it.
    TBitmap disabled(width, height);
    disabled.Fill(ColorToRGB(clBtnFace));
    TCanvas* canvas = disabled.Canvas();
    canvas->Brush()->SetColor(clBtnHighlight);
    canvas->DrawMask(1, 1, mask);
    canvas->Brush()->SetColor(clBtnShadow);
    canvas->DrawMask(0, 0, mask);

    // Copied first, because widening and filling the bitmap overwrite the picture.
    TBitmap original;
    original.Assign(bitmap);
    bitmap->SetWidth(2 * width);
    // Example: a 16×16 glyph becomes 32×16, the original at x 0 and the disabled image at x 16.
    bitmap->Fill(transparent);
    bitmap->Canvas()->Draw(0, 0, original);
    bitmap->Canvas()->Draw(width, 0, disabled);
}

}  // namespace krv
