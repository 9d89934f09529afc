/*
 * Paints a radio button's caption itself on top of the button control's own painting. It leaves
 * room for the round indicator, whose width steps up with the font's point size. It also publishes
 * the alignment, the checked state and the dock events.
 */
#include "controls/KrRadioButton.h"

#include <cmath>
#include <cstdlib>

namespace krv {

namespace {

int FontPoints(const TFont& font) {
    // Converts the font's pixel height to points at 96 pixels per inch. A negative height is a
    // character height, so its magnitude is used. For example, -16 gives 12.
    return static_cast<int>(std::lround(std::abs(font.Height()) * 72.0 / 96.0));
}

}  // namespace

// Returns the width of the first step whose bound is at least the size. For example, 12 points
// gives 19 and 16 gives 20. Sizes under 1 or over 80 give 44.
int RadioIndicatorWidth(int size) {
    struct Step { int upTo; int width; };
    static constexpr Step steps[] = {{8, 17},  {15, 19}, {17, 20}, {23, 21}, {29, 23}, {35, 25},
                                     {41, 27}, {43, 29}, {60, 31}, {80, 39}};
    if (size < 1) return 44;
    for (const Step& step : steps)
        if (size <= step.upTo) return step.width;
    return 44;
}

const TClassInfo& TKrRadioButton::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TKrRadioButton> b("TKrRadioButton", TButtonControl::StaticClassInfo());
        PublishWinControl(b);
        PublishCaption(b);
        return b.Creatable()
            .Enum("Alignment", TypeInfoLeftRight(), &TKrRadioButton::Alignment, &TKrRadioButton::SetAlignment)
            .Bool("Checked", &TKrRadioButton::GetChecked, &TKrRadioButton::SetChecked)
            .Event("OnStartDock", &TKrRadioButton::OnStartDock)
            .Event("OnEndDock", &TKrRadioButton::OnEndDock)
            .Build();
    }();
    return info;
}

TKrRadioButton::TKrRadioButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 113, 17);
    SetTabStop(false);
}

void TKrRadioButton::SetChecked(bool checked) { ChangeRadioCheck(*this, checked_, checked); }

void TKrRadioButton::SetAlignment(TAlignment alignment) {
    // Any value other than taLeftJustify is stored as taRightJustify, so Paint only has two cases
    // to handle.
    alignment_ = alignment == taLeftJustify ? taLeftJustify : taRightJustify;
    Invalidate();
}

void TKrRadioButton::Paint() {
    TButtonControl::Paint();
    TCanvas& canvas = *Canvas();
    const int indicator = RadioIndicatorWidth(FontPoints(*Font()));
    TRect rect = ClientRect();
    // With the caption on the left the indicator sits at the right edge.
    if (alignment_ == taLeftJustify)
        rect.Right = rect.Left + rect.Width() - indicator;
    else
        rect.Left += indicator;
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(Color());
    canvas.Pen()->SetColor(Color());
    // Fills the text rectangle, grown by 4 pixels on each side, in the control's colour. This
    // covers what the base painting drew there before the caption is drawn on one vertically
    // centred line.
    canvas.Rectangle(rect.Left - 4, rect.Top - 4, rect.Right + 4, rect.Bottom + 4);
    canvas.SetFont(Font());
    canvas.DrawText(GetText(), rect, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
}

}  // namespace krv
