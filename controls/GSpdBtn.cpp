/*
 * Loads numbered button pictures from a bitmap resource library and shows them on a speed button
 * whose published GlyphIndex selects the picture. The library is loaded lazily, once per name, and
 * its two exported functions are looked up then. Setting an index first puts the number in the
 * caption. When a bitmap loads, it becomes the glyph and the caption is cleared, and the image's
 * width-to-height ratio sets the glyph count.
 */
#include "controls/GSpdBtn.h"

#include <algorithm>

#include "libs/interfaces/VnResD5.h"
#include "platform/Dialogs.h"
#include "platform/DynLib.h"

namespace krv {

namespace {

// Process-wide singleton shared by the three free functions below. An entry point left null after
// binding makes MaxId return 0 and Load return false, so callers get a quiet failure rather than
// an exception.
class BitmapLibrary {
public:
    static BitmapLibrary& Instance() {
        static BitmapLibrary library;
        return library;
    }
    // Unloads the current library and clears tried_, so the next MaxId or Load binds again under
    // the new name.
    void SetName(const std::string& name) {
        name_ = name;
        library_.Unload();
        tried_ = false;
    }
    int MaxId() {
        Bind();
        return maxId_ ? maxId_() : 0;
    }
    bool Load(TBitmap& bitmap, int number) {
        Bind();
        return load_ && load_(&bitmap, number);
    }

private:
    void Bind() {
        // Only the first call after construction or SetName attempts a load, so a failed load is
        // not retried until the name changes.
        if (tried_) return;
        tried_ = true;
        maxId_ = nullptr;
        load_ = nullptr;
        if (!library_.Load(name_)) return;
        maxId_ = library_.FindAs<GetMaxBmpIDProc>("GetMaxBmpID");
        load_ = library_.FindAs<LoadBmpProc>("LoadBmp");
    }

    std::string name_ = "VnResD5.dll";
    TDynLib library_;
    bool tried_ = false;
    GetMaxBmpIDProc* maxId_ = nullptr;
    LoadBmpProc* load_ = nullptr;
};

}  // namespace

int BitmapLibraryMaxId() { return BitmapLibrary::Instance().MaxId(); }

bool LoadLibraryBitmap(TBitmap& bitmap, int number) { return BitmapLibrary::Instance().Load(bitmap, number); }

void SetBitmapLibraryName(const std::string& name) { BitmapLibrary::Instance().SetName(name); }

const TClassInfo& TGSpeedButton::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TGSpeedButton>("TGSpeedButton", TSpeedButton::StaticClassInfo())
                                       .Creatable()
                                       .Int("GlyphIndex", &TGSpeedButton::GlyphIndex, &TGSpeedButton::SetGlyphIndex)
                                       .Int("HintIndex", &TGSpeedButton::HintIndex, &TGSpeedButton::SetHintIndex)
                                       .Build();
    return info;
}

TGSpeedButton::TGSpeedButton(TComponent* owner) : TSpeedButton(owner) {}

void TGSpeedButton::SetGlyphIndex(int n) {
    // An unchanged index returns early, leaving the caption and glyph as they are.
    if (n == glyphIndex_) return;
    glyphIndex_ = n;
    SetCaption(IntToStr(n));
    try {
        LoadGlyph(n);
    } catch (...) {
        MessageDlg("读取 BMP 发生错误", mtError, {mbOK});
    }
}

void TGSpeedButton::LoadGlyph(int n) {
    TBitmap picture;
    // Each failure clears the glyph and keeps the number caption: an index outside 1..MaxId, a
    // failed load, or an empty image. The height check also keeps the division below from dividing
    // by zero.
    if (n < 1 || n > BitmapLibraryMaxId() || !LoadLibraryBitmap(picture, n) || picture.Height() <= 0) {
        SetGlyph(nullptr);
        return;
    }
    SetGlyph(&picture);
    SetCaption("");
    // The frame count is the width over the height, clamped to 1..4. For example, 92×23 gives 4,
    // 46×23 gives 2, and 120×23 gives 5, which is clamped to 4.
    SetNumGlyphs(std::clamp(picture.Width() / picture.Height(), 1, 4));
}

}  // namespace krv
