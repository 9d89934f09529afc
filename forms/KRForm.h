// The base of every form of the module: the form defaults shared by all of them, the code
// converter and the language-package controller every form owns, and the operations descendants
// use for texts and message boxes.
#pragma once

#include <string>

#include "platform/Classes.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

namespace krv {

class TBitmap;
class TCodeConverter;
class TKrLangController;

class TKRForm : public TForm {
    KRV_CLASS(TKRForm)
    // Sets the form defaults (font "宋体" 13 pixels, colour clBtnFace, key preview, screen centre,
    // not scaled, hints shown, 96 pixels per inch), creates KrConverter (client settings; raises
    // when a conversion is needed and the conversion library is missing) and LangController
    // (inactive), and binds OnCreate and OnShow.
    explicit TKRForm(TComponent* owner);

    TCodeConverter* KrConverter = nullptr;
    TKrLangController* LangController = nullptr;
    // The form's texts have been passed through the code converter.
    bool Converted = false;
    // FormShow applies the language packages while this is set.
    bool ApplyLanguages = false;

    // For every component the form owns: input-method names cleared, "Tahoma" with the GB
    // character set for an English interface (UI code page "437"), and a disabled image for the
    // one-image glyphs of speed buttons, bitmap buttons and the lookup buttons of lookup edits and
    // selection panels.
    void FormCreate(TObject* sender);
    // Applies the language packages of the class chain, at the first show only.
    void FormShow(TObject* sender);

    // Converts every text of the form once (grids included); idempotent.
    void TranslateForm();
    // A message box through the converter: the form's caption as title, a Chinese font.
    int MessageDlgConverted(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
    // The converter's code pages: "936", "950" or "437".
    std::string GetSystemCodePage() const;
    std::string GetUICodePage() const;
    // A language text of the client packages by section (class name) and key; the default is
    // first shown as the interface shows design texts when convertDefault is set.
    std::string GetLangText(const std::string& className, const std::string& key,
                            const std::string& defaultText, bool convertDefault);
    // Applies the language packages named after the target's classes, from TKRForm up to the
    // target's own class when wholeChain is set, else the target's own class only. Later
    // packages win; a package that does not load is passed over.
    virtual void ApplyLanguagePackages(TCustomForm* target, bool wholeChain);
    // Design-time text as the user interface shows it.
    std::string DesignToScreen(const std::string& text) const;

    // Turns a one-image glyph of width w into a strip of two, width 2w: the picture as it was,
    // then its embossed grey disabled image. Nothing for a missing or empty bitmap.
    static void MakeDisabledGlyph(TBitmap* bitmap);

private:
    void AdaptComponent(TComponent* component, bool englishInterface);
    bool languagesApplied_ = false;
};

}  // namespace krv
