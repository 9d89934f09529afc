/*
 * Implements the list view, page control, tool bar, tree view and status bar controls, together
 * with the property tables that publish them; each table is built once inside a function-local
 * static. List items live in a TListItems owned by the view and report insertions, deletions and
 * caption changes back to it; the view in turn runs selection events, automatic sorting and
 * painting. A page control keeps an ordered list of its tab sheets, shows only the active one and
 * moves keyboard focus when switching pages. Tool buttons ask their parent bar to re-lay them out,
 * and tree nodes own their subtrees, which are walked depth-first through GetNext.
 */
#include "platform/ComCtrls.h"

#include <algorithm>
#include <iterator>

#include "platform/Forms.h"

namespace krv {

// Built on the first call; every later call returns the same object.
const TTypeInfo& TypeInfoViewStyle() {
    static const TTypeInfo type = MakeEnumType("TViewStyle", {"vsIcon", "vsSmallIcon", "vsList", "vsReport"});
    return type;
}
const TTypeInfo& TypeInfoSortType() {
    static const TTypeInfo type = MakeEnumType("TSortType", {"stNone", "stData", "stText", "stBoth"});
    return type;
}
const TTypeInfo& TypeInfoToolButtonStyle() {
    static const TTypeInfo type = MakeEnumType(
        "TToolButtonStyle", {"tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator", "tbsDivider"});
    return type;
}

namespace {
// Room around a text in a header or a tab.
constexpr int kTextPadding = 12;

// Always throws, so callers such as Buttons and TTreeNodes::Item can end without a return
// statement.
[[noreturn]] void IndexError(int index) {
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

// Moves a component link from its current target to next: the old target stops sending free
// notifications to self and the new one starts, so self's Notification with opRemove can clear the
// field when the linked component is freed. Passing the current value returns early, so the same
// target is never registered twice. next is cast straight to T, so callers must pass a T or null.
template <class T>
void ReleaseLink(T*& link, TComponent* self, TComponent* next) {
    if (link == next) return;
    if (link) link->RemoveFreeNotification(self);
    link = static_cast<T*>(next);
    if (link) link->FreeNotification(self);
}
}  // namespace

// ---- TListColumn -----------------------------------------------------------------------------

const TClassInfo& TListColumn::StaticClassInfo() {
    // Published properties of a column, read and written through the listed getter/setter pairs.
    static const TClassInfo info =
        TClassBuilder<TListColumn>("TListColumn", TCollectionItem::StaticClassInfo())
            .Str("Caption", &TListColumn::Caption, &TListColumn::SetCaption)
            .Int("Width", &TListColumn::Width, &TListColumn::SetWidth)
            .Enum("Alignment", TypeInfoAlignment(), &TListColumn::Alignment, &TListColumn::SetAlignment)
            .Bool("AutoSize", &TListColumn::AutoSize, &TListColumn::SetAutoSize)
            .Int("ImageIndex", &TListColumn::ImageIndex, &TListColumn::SetImageIndex)
            .Build();
    return info;
}

TListColumn::TListColumn(TCollection* collection) : TCollectionItem(collection) {}

// Null when the column is not held in a TListColumns, for example a column created in a plain
// collection.
TCustomListView* TListColumn::ListView() const {
    const auto* columns = dynamic_cast<const TListColumns*>(Collection());
    return columns ? columns->ListView() : nullptr;
}

void TListColumn::SetCaption(const std::string& caption) {
    caption_ = caption;
    Changed(false);
}

// A non-negative width_ is returned as is, and without a view any negative width gives 0. With a
// view, -1 sizes the column to its widest cell text and -2 to its caption, each plus kTextPadding.
// Example: width_ = -1 in column 1, with one item whose first sub-item measures 14 and one item
// with no sub-items, gives max(14, 0) + 12 = 26.
int TListColumn::Width() const {
    const TCustomListView* view = ListView();
    if (width_ >= 0 || !view) return std::max(width_, 0);
    int widest = view->StringWidth(caption_);
    if (width_ == -1) {
        // Fits the texts of this column: captions for the first, sub-items for the others.
        const int column = Index();
        // In the -1 mode the caption width measured above is dropped, so only cell texts decide
        // the width.
        widest = 0;
        for (int i = 0; i < view->Items()->Count(); ++i) {
            const TListItem* item = view->Items()->Item(i);
            // Column 0 shows the item caption and column k shows sub-item k-1; an item with fewer
            // sub-items counts as an empty text.
            const std::string text = column == 0 ? item->Caption()
                                     : column <= item->SubItems()->Count()
                                         ? item->SubItems()->Strings(column - 1)
                                         : std::string();
            widest = std::max(widest, view->StringWidth(text));
        }
    }
    return widest + kTextPadding;
}

void TListColumn::SetWidth(int width) {
    // Anything below -2 becomes -2, so -5 behaves like the caption-fit mode.
    width_ = std::max(width, -2);
    Changed(false);
}

void TListColumn::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    Changed(false);
}

// Copies every field at once and raises a single Changed; any source that is not a column goes to
// the base Assign.
void TListColumn::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TListColumn*>(source);
    if (!other) return TCollectionItem::Assign(source);
    caption_ = other->caption_;
    width_ = other->width_;
    alignment_ = other->alignment_;
    autoSize_ = other->autoSize_;
    imageIndex_ = other->imageIndex_;
    Changed(false);
}

const TClassInfo& TListColumns::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TListColumns>("TListColumns", TCollection::StaticClassInfo()).Build();
    return info;
}

// The factory lets the collection create TListColumn items; owner_ backs ListView() for the
// columns.
TListColumns::TListColumns(TCustomListView* owner)
    : TCollection([](TCollection* c) -> TCollectionItem* { return new TListColumn(c); }, owner),
      owner_(owner) {}

// ---- TListItem -------------------------------------------------------------------------------

const TClassInfo& TListItem::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TListItem>("TListItem", TPersistent::StaticClassInfo())
                                       .Str("Caption", &TListItem::Caption, &TListItem::SetCaption)
                                       .Int("ImageIndex", &TListItem::ImageIndex, &TListItem::SetImageIndex)
                                       .Object("SubItems", &TListItem::SubItems, &TListItem::SetSubItems)
                                       .Build();
    return info;
}

// Every item owns its own sub-item list, which is freed with the item.
TListItem::TListItem(TListItems* owner) : owner_(owner), subItems_(std::make_unique<TStringList>()) {}

TListItem::~TListItem() = default;

// owner_ is set by TListItems::Insert and is never null for items created there.
TCustomListView* TListItem::ListView() const { return owner_->Owner(); }

// An unchanged caption does nothing. Otherwise the view repaints and resorts, and SortIfNeeded
// skips the sort while an update bracket is open.
void TListItem::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    ListView()->Invalidate();
    ListView()->SortIfNeeded();
}

// Goes through ChangeSelection so OnChanging can refuse the change; asking for the current state
// fires no events.
void TListItem::SetSelected(bool selected) {
    if (selected != selected_) ListView()->ChangeSelection(this, selected);
}

// Focus is exclusive: focusing clears every other item's flag directly, without events, while
// unfocusing touches only this item.
void TListItem::SetFocused(bool focused) {
    if (focused)
        for (TListItem* other : owner_->items_)
            other->focused_ = false;
    focused_ = focused;
}

// Linear search through the owner's list; -1 if the item is not in it.
int TListItem::Index() const { return owner_->IndexOf(this); }

// Remove fires OnDeletion while the item still exists; after delete this the object must not be
// touched, which is why owner_ is copied beforehand. Callers must drop their pointer.
void TListItem::Delete() {
    TListItems* owner = owner_;
    owner->Remove(this);
    delete this;
}

// The view decides whether the edit happens (read-only, enabled state, OnEditing) and returns
// whether the caption was replaced.
bool TListItem::EditCaption(const std::string& text) { return ListView()->UserEditCaption(this, text); }

// Copies content only: selection and focus stay as they are, and the view is not told.
void TListItem::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TListItem*>(source);
    if (!other) return TPersistent::Assign(source);
    caption_ = other->caption_;
    imageIndex_ = other->imageIndex_;
    subItems_->Assign(other->subItems_.get());
    data_ = other->data_;
    checked_ = other->checked_;
}

// ---- TListItems ------------------------------------------------------------------------------

const TClassInfo& TListItems::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TListItems>("TListItems", TPersistent::StaticClassInfo()).Build();
    return info;
}

TListItems::TListItems(TCustomListView* owner) : owner_(owner) {}

// Items left at this point are freed without OnDeletion.
TListItems::~TListItems() {
    for (TListItem* item : items_)
        delete item;
}

// Throws EListError for any index outside 0..Count()-1.
TListItem* TListItems::Item(int index) const {
    if (index < 0 || index >= Count()) IndexError(index);
    return items_[index];
}

TListItem* TListItems::Add() { return Insert(Count()); }

// The position is clamped, so Insert(-3) puts the item first and Insert(100) on five items appends
// it. OnInsert fires once the item is already in the list.
TListItem* TListItems::Insert(int index) {
    auto* item = new TListItem(this);
    items_.insert(items_.begin() + std::clamp(index, 0, Count()), item);
    owner_->OnInsert(owner_, item);
    owner_->Invalidate();
    return item;
}

// Item throws for a bad index before anything is deleted.
void TListItems::Delete(int index) { Item(index)->Delete(); }

// Each item is deleted from the back and fires OnDeletion; the update bracket keeps sorting off
// until EndUpdate.
void TListItems::Clear() {
    BeginUpdate();
    while (!items_.empty())
        items_.back()->Delete();
    EndUpdate();
}

// Returns -1 when the item is absent.
int TListItems::IndexOf(const TListItem* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TListItems::BeginUpdate() { ++updateCount_; }

// Brackets nest: after two BeginUpdate calls, the first EndUpdate only drops the count to 1, and
// the second sorts and repaints. An EndUpdate at count 0 is ignored.
void TListItems::EndUpdate() {
    if (updateCount_ == 0 || --updateCount_ > 0) return;
    owner_->SortIfNeeded();
    owner_->Invalidate();
}

// OnDeletion runs before the erase, so handlers still find the item at its index. The item is not
// freed here; TListItem::Delete does that.
void TListItems::Remove(TListItem* item) {
    owner_->OnDeletion(owner_, item);
    // Searched from the back: Clear removes the last item each time, which is then found at once
    // instead of after a walk over the whole list.
    auto it = std::find(items_.rbegin(), items_.rend(), item);
    // std::next(it).base() turns the reverse iterator into a forward iterator on the same element.
    if (it != items_.rend()) items_.erase(std::next(it).base());
    owner_->Invalidate();
}

// Rebuilds the list from copies of the source's items inside one update bracket, so the sort and
// the final repaint happen once at the end; each Add still fires OnInsert.
void TListItems::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TListItems*>(source);
    if (!other) return TPersistent::Assign(source);
    BeginUpdate();
    Clear();
    for (const TListItem* item : other->items_)
        Add()->Assign(item);
    EndUpdate();
}

// ---- TCustomListView -------------------------------------------------------------------------

const TClassInfo& TCustomListView::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TCustomListView>("TCustomListView", TCustomControl::StaticClassInfo()).Build();
    return info;
}

// The lambda gives the builder a name so PublishWinControl can add the common control properties
// before the list view's own properties.
const TClassInfo& TListView::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TListView> b("TListView", TCustomListView::StaticClassInfo());
        return PublishWinControl(b)
            .Creatable()
            .Object("Columns", &TListView::Columns, &TListView::SetColumns)
            .Object("Items", &TListView::Items, &TListView::SetItems)
            .Enum("ViewStyle", TypeInfoViewStyle(), &TListView::ViewStyle, &TListView::SetViewStyle)
            .Enum("SortType", TypeInfoSortType(), &TListView::SortType, &TListView::SetSortType)
            .Bool("MultiSelect", &TListView::MultiSelect, &TListView::SetMultiSelect)
            .Bool("RowSelect", &TListView::RowSelect, &TListView::SetRowSelect)
            .Bool("ReadOnly", &TListView::ReadOnly, &TListView::SetReadOnly)
            .Bool("HideSelection", &TListView::HideSelection, &TListView::SetHideSelection)
            .Bool("ShowColumnHeaders", &TListView::ShowColumnHeaders, &TListView::SetShowColumnHeaders)
            .Bool("ColumnClick", &TListView::ColumnClick, &TListView::SetColumnClick)
            .Object("LargeImages", &TListView::LargeImages, &TListView::SetLargeImages)
            .Object("SmallImages", &TListView::SmallImages, &TListView::SetSmallImages)
            .Event("OnCompare", &TListView::OnCompare)
            .Event("OnColumnClick", &TListView::OnColumnClick)
            .Event("OnEdited", &TListView::OnEdited)
            .Event("OnEditing", &TListView::OnEditing)
            .Event("OnSelectItem", &TListView::OnSelectItem)
            .Event("OnChange", &TListView::OnChange)
            .Event("OnChanging", &TListView::OnChanging)
            .Event("OnDeletion", &TListView::OnDeletion)
            .Event("OnInsert", &TListView::OnInsert)
            .Build();
    }();
    return info;
}

// Columns and items are created with this view as owner, so their items can call back into it.
TCustomListView::TCustomListView(TComponent* owner)
    : TCustomControl(owner),
      columns_(std::make_unique<TListColumns>(this)),
      items_(std::make_unique<TListItems>(this)) {
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 250, 150);
}

// Image lists are unlinked first so they stop notifying a dead object. Items are freed without
// OnDeletion, and the vector is cleared so the TListItems destructor, which runs later when items_
// is destroyed, finds nothing left to delete twice.
TCustomListView::~TCustomListView() {
    SetLargeImages(nullptr);
    SetSmallImages(nullptr);
    // Freed items tell nobody: the list is going.
    for (TListItem* item : items_->items_)
        delete item;
    items_->items_.clear();
}

void TCustomListView::SetViewStyle(TViewStyle style) {
    viewStyle_ = style;
    Invalidate();
}

// First selected item in list order, or null when none is selected.
TListItem* TCustomListView::Selected() const {
    for (TListItem* item : items_->items_)
        if (item->selected_) return item;
    return nullptr;
}

// Each deselection in ClearSelection can still be refused by OnChanging. A null item only clears
// the selection; otherwise the item becomes selected and focused.
void TCustomListView::SetSelected(TListItem* item) {
    ClearSelection();
    if (!item) return;
    item->SetSelected(true);
    item->SetFocused(true);
}

TListItem* TCustomListView::ItemFocused() const {
    for (TListItem* item : items_->items_)
        if (item->focused_) return item;
    return nullptr;
}

int TCustomListView::SelCount() const {
    return static_cast<int>(std::count_if(items_->items_.begin(), items_->items_.end(),
                                          [](const TListItem* item) { return item->selected_; }));
}

// Iterates over a copy because the events fired by SetSelected may add or remove items.
void TCustomListView::ClearSelection() {
    for (TListItem* item : std::vector<TListItem*>(items_->items_))
        item->SetSelected(false);
}

void TCustomListView::SetLargeImages(TCustomImageList* images) { ReleaseLink(largeImages_, this, images); }

void TCustomListView::SetSmallImages(TCustomImageList* images) { ReleaseLink(smallImages_, this, images); }

// Drops the link to an image list that is being freed; ReleaseLink registered the view for this
// notification.
void TCustomListView::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == largeImages_) largeImages_ = nullptr;
    if (component == smallImages_) smallImages_ = nullptr;
}

// OnChanging can set allow to false, and then nothing changes and false is returned. In
// single-select mode, selecting an item first deselects every other selected item through a
// recursive call, each with its own events. After the flag is set: peer notification, repaint,
// OnChange, then OnSelectItem.
bool TCustomListView::ChangeSelection(TListItem* item, bool selected) {
    bool allow = true;
    OnChanging(this, item, ctState, allow);
    if (!allow) return false;
    if (selected && !multiSelect_)
        for (TListItem* other : std::vector<TListItem*>(items_->items_))
            if (other != item && other->selected_) ChangeSelection(other, false);
    item->selected_ = selected;
    NotifyPeer(TPeerChange::State);
    Invalidate();
    OnChange(this, item, ctState);
    OnSelectItem(this, item, selected);
    return true;
}

// A text-based sort type sorts the items at once unless an update bracket is open.
void TCustomListView::SetSortType(TSortType sortType) {
    sortType_ = sortType;
    SortIfNeeded();
}

// Only stText and stBoth sort automatically, and never while TListItems::BeginUpdate is in effect.
void TCustomListView::SortIfNeeded() {
    if ((sortType_ == stText || sortType_ == stBoth) && items_->updateCount_ == 0) CustomSort();
}

// The comparison is taken in this order: the explicit compare function, then the OnCompare
// handler, then CompareText on captions. std::stable_sort keeps items that compare equal in their
// current order. The result is always true, and no change events fire.
bool TCustomListView::CustomSort(const TLVCompare& compare, intptr_t data) {
    auto order = [&](TListItem* a, TListItem* b) {
        if (compare) return compare(a, b, data);
        if (OnCompare) {
            int result = 0;
            OnCompare(this, a, b, data, result);
            return result;
        }
        return CompareText(a->caption_, b->caption_);
    };
    std::stable_sort(items_->items_.begin(), items_->items_.end(),
                     [&](TListItem* a, TListItem* b) { return order(a, b) < 0; });
    Invalidate();
    return true;
}

// Width of the text in the control's current font; used for auto-sized columns.
int TCustomListView::StringWidth(const std::string& text) const { return FontTextWidth(*Font(), text); }

// User-driven selection ignores null items, items of another view and disabled controls. With
// MultiSelect, Ctrl toggles the item; otherwise every other item is deselected and this one
// selected. Focus then moves to the item and Click fires, even if OnChanging refused a change.
void TCustomListView::UserSelect(TListItem* item, TShiftState shift) {
    if (!item || item->owner_ != items_.get() || !EnabledInParents()) return;
    if (multiSelect_ && shift.Contains(ssCtrl)) {
        item->SetSelected(!item->selected_);
    } else {
        for (TListItem* other : std::vector<TListItem*>(items_->items_))
            if (other != item) other->SetSelected(false);
        item->SetSelected(true);
    }
    item->SetFocused(true);
    Click();
}

// Fires only when ColumnClick is on, the index names an existing column and the control is
// enabled.
void TCustomListView::UserClickColumn(int index) {
    if (!columnClick_ || index < 0 || index >= columns_->Count() || !EnabledInParents()) return;
    OnColumnClick(this, columns_->Items(index));
}

// Returns true only when OnEditing allowed the edit and the caption was set. OnEdited receives a
// copy of the text and may change it before it is stored. The result is whatever the dispatched
// callback has set by the time Dispatch returns.
bool TCustomListView::UserEditCaption(TListItem* item, const std::string& text) {
    if (!item || item->owner_ != items_.get() || readOnly_ || !EnabledInParents()) return false;
    bool replaced = false;
    Application->Dispatch(this, [&] {
        bool allow = true;
        OnEditing(this, item, allow);
        if (!allow) return;
        std::string edited = text;
        OnEdited(this, item, edited);
        item->SetCaption(edited);
        replaced = true;
    });
    return replaced;
}

// Moves from the focused item, else the selected one, else from -1. With no current item, Down
// gives 0 and Up clamps -2 to 0, so both select the first item; Down on the last item clamps to
// the same index and does nothing.
void TCustomListView::KeyDown(Word& key, TShiftState shift) {
    TCustomControl::KeyDown(key, shift);
    if ((key != VK_DOWN && key != VK_UP) || items_->Count() == 0) return;
    const TListItem* current = ItemFocused() ? ItemFocused() : Selected();
    const int at = current ? current->Index() : -1;
    const int next = std::clamp(key == VK_DOWN ? at + 1 : at - 1, 0, items_->Count() - 1);
    if (next != at) UserSelect(items_->Item(next));
}

// Fills the background and draws one caption per line at 2 px from the left, whatever the view
// style; line height is the font line height plus 2. In report view with headers the first line is
// left blank.
void TCustomListView::Paint() {
    TCanvas* canvas = Canvas();
    canvas->SetFont(Font());
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(ClientRect());
    const int lineHeight = FontLineHeight(*Font()) + 2;
    int y = viewStyle_ == vsReport && showColumnHeaders_ ? lineHeight : 0;
    for (const TListItem* item : items_->items_) {
        canvas->TextOut(2, y, item->caption_);
        y += lineHeight;
    }
}

// ---- TTabSheet -------------------------------------------------------------------------------

const TClassInfo& TTabSheet::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TTabSheet> b("TTabSheet", TWinControl::StaticClassInfo());
        return PublishCaption(PublishWinControl(b))
            .Creatable()
            .Object("PageControl", &TTabSheet::PageControl, &TTabSheet::SetPageControl)
            .Bool("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible)
            .Int("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex)
            .Int("ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex)
            .Event("OnShow", &TTabSheet::OnShow)
            .Event("OnHide", &TTabSheet::OnHide)
            .Build();
    }();
    return info;
}

// A sheet starts hidden and fills its parent; the page control shows it when it becomes active.
TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
    SetVisible(false);
    SetAlign(alClient);
}

// Leaves the page control so it drops the pointer, and can pick another active page if this one
// was active.
TTabSheet::~TTabSheet() {
    if (pageControl_) pageControl_->RemovePage(this);
}

// The PageControl property is just the parent: assigning it re-parents the sheet.
void TTabSheet::SetPageControl(TPageControl* pageControl) { SetParent(pageControl); }

// The old control drops the page before the base re-parent, and the new one adds it after, once
// the page is its child. Comparing with pageControl_ keeps a second SetParent to the same control
// from adding the page twice; a parent that is not a page control leaves the sheet unattached.
void TTabSheet::SetParent(TWinControl* parent) {
    auto* pageControl = dynamic_cast<TPageControl*>(parent);
    if (pageControl_ && pageControl_ != pageControl) pageControl_->RemovePage(this);
    TWinControl::SetParent(parent);
    if (pageControl && pageControl_ != pageControl) pageControl->InsertPage(this);
}

// Position among all pages, including pages whose tab is hidden; -1 without a page control.
int TTabSheet::PageIndex() const {
    if (!pageControl_) return -1;
    const auto& pages = pageControl_->pages_;
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int index) {
    if (pageControl_) pageControl_->MovePage(this, index);
}

// Counts only tab-visible pages before this one. With A (tab shown), B (tab hidden), C, sheet C
// gets tab 1. A hidden tab gives -1.
int TTabSheet::TabIndex() const {
    if (!pageControl_ || !tabVisible_) return -1;
    int tab = 0;
    for (const TTabSheet* page : pageControl_->pages_) {
        if (page == this) return tab;
        if (page->tabVisible_) ++tab;
    }
    return -1;
}

void TTabSheet::SetTabVisible(bool visible) {
    if (tabVisible_ == visible) return;
    tabVisible_ = visible;
    if (pageControl_) pageControl_->Invalidate();
}

// OnShow and OnHide fire only inside a page control and not while loading; ChangeActivePage drives
// them by toggling visibility.
void TTabSheet::VisibleChanged() {
    TWinControl::VisibleChanged();
    if (!pageControl_ || IsLoading()) return;
    if (Visible())
        OnShow(this);
    else
        OnHide(this);
}

// The caption sets the tab's width and text, so the tab row is repainted.
void TTabSheet::TextChanged() {
    TWinControl::TextChanged();
    if (pageControl_) pageControl_->Invalidate();
}

// ---- TPageControl ----------------------------------------------------------------------------

const TClassInfo& TPageControl::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TPageControl> b("TPageControl", TWinControl::StaticClassInfo());
        return PublishWinControl(b)
            .Creatable()
            .Object("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage)
            .Bool("OwnerDraw", &TPageControl::OwnerDraw, &TPageControl::SetOwnerDraw)
            .Int("TabWidth", &TPageControl::TabWidth, &TPageControl::SetTabWidth)
            .Int("TabHeight", &TPageControl::TabHeight, &TPageControl::SetTabHeight)
            .Object("Images", &TPageControl::Images, &TPageControl::SetImages)
            .Bool("MultiLine", &TPageControl::MultiLine, &TPageControl::SetMultiLine)
            .Event("OnChanging", &TPageControl::OnChanging, "TTabChangingEvent")
            .Event("OnChange", &TPageControl::OnChange)
            .Event("OnDrawTab", &TPageControl::OnDrawTab)
            .Build();
    }();
    return info;
}

// canvas_ is owned here and used only for the default tab drawing.
TPageControl::TPageControl(TComponent* owner) : TWinControl(owner), canvas_(std::make_unique<TCanvas>()) {
    SetTabStop(true);
    SetBounds(0, 0, 289, 193);
}

// Sheets are destroyed with the other children; clearing their back-pointer makes their
// destructors skip RemovePage on this dying control.
TPageControl::~TPageControl() {
    SetImages(nullptr);
    // The pages are freed with the other children; they must not come back to this list.
    for (TTabSheet* page : pages_)
        page->pageControl_ = nullptr;
    pages_.clear();
    activePage_ = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const {
    if (index < 0 || index >= PageCount()) IndexError(index);
    return pages_[index];
}

// New pages go to the end; a visible page that is not active is hidden, so only the active page
// shows.
void TPageControl::InsertPage(TTabSheet* page) {
    pages_.push_back(page);
    page->pageControl_ = this;
    if (page != activePage_ && page->Visible()) page->SetVisible(false);
    Invalidate();
}

// The next page is found before the erase, while the page still has a position to search from. If
// the removed page was active, the next tab-visible page after it becomes active; FindNextPage
// returns the page itself when its tab is the only visible one, and then none becomes active.
// While this control is being destroyed no page is activated.
void TPageControl::RemovePage(TTabSheet* page) {
    TTabSheet* next = FindNextPage(page, true, true);
    pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
    page->pageControl_ = nullptr;
    Invalidate();
    if (page != activePage_) return;
    activePage_ = nullptr;
    if (!IsDestroying()) ChangeActivePage(next == page ? nullptr : next);
}

// The target index is clamped after the page is taken out, so moving to 10 among three pages puts
// it last.
void TPageControl::MovePage(TTabSheet* page, int index) {
    pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
    pages_.insert(pages_.begin() + std::clamp(index, 0, PageCount()), page);
    Invalidate();
}

// A page that belongs to another control is ignored; null leaves no page active.
void TPageControl::SetActivePage(TTabSheet* page) {
    if (page && page->pageControl_ != this) return;
    ChangeActivePage(page);
}

// An out-of-range index deactivates the current page instead of throwing.
void TPageControl::SetActivePageIndex(int index) {
    SetActivePage(index >= 0 && index < PageCount() ? pages_[index] : nullptr);
}

// Returns false when the switch is refused. If focus is inside the old page, focusing the page
// itself first runs the exit checks of its controls; if the form's active control is then not that
// page, the switch stops. The new page is raised, shown and focused before the old one is hidden,
// and SelectFirst then moves focus to its first control. OnChange is not fired here; UserChangeTo
// does that.
bool TPageControl::ChangeActivePage(TTabSheet* page) {
    if (page == activePage_) return true;
    TCustomForm* form = GetParentForm(this);
    const bool focusInside = form && activePage_ && activePage_->ContainsControl(form->ActiveControl());
    if (focusInside) {
        // Leaving the page runs its controls' exit checks; one that keeps the focus keeps the page.
        activePage_->SetFocus();
        if (form->ActiveControl() != activePage_) return false;
    }
    TTabSheet* old = activePage_;
    activePage_ = page;
    if (page) {
        page->BringToFront();
        page->SetVisible(true);
    }
    if (focusInside) {
        if (page && page->CanFocus())
            page->SetFocus();
        else
            SetFocus();
    }
    if (old) old->SetVisible(false);
    if (focusInside && page && form->ActiveControl() == page) page->SelectFirst();
    NotifyPeer(TPeerChange::ActivePage);
    Invalidate();
    return true;
}

// Returns the tabIndex-th page with a visible tab; the post-decrement counts down over those pages
// only, so tabIndex 1 skips the first tab-visible page.
TTabSheet* TPageControl::PageForTab(int tabIndex) const {
    if (tabIndex < 0) return nullptr;
    for (TTabSheet* page : pages_)
        if (page->tabVisible_ && tabIndex-- == 0) return page;
    return nullptr;
}

int TPageControl::VisibleTabCount() const {
    return static_cast<int>(
        std::count_if(pages_.begin(), pages_.end(), [](const TTabSheet* p) { return p->tabVisible_; }));
}

// Cyclic search starting just after current. If current is not in the list, start is chosen so the
// first step lands on the first page going forward or the last page going back: with 3 pages,
// forward starts at 2 and steps to 0, backward starts at 0 and steps to 2. After a full cycle
// current itself can be returned; null when no page qualifies.
TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const {
    const int count = PageCount();
    if (count == 0) return nullptr;
    auto it = std::find(pages_.begin(), pages_.end(), current);
    const int start = it != pages_.end() ? static_cast<int>(it - pages_.begin()) : goForward ? count - 1 : 0;
    int i = start;
    do {
        i = goForward ? (i + 1) % count : (i + count - 1) % count;
        if (!checkTabVisible || pages_[i]->tabVisible_) return pages_[i];
    } while (i != start);
    return nullptr;
}

// OnChanging can set allow to false to veto a user-driven page change.
bool TPageControl::CanChange() {
    bool allow = true;
    OnChanging(this, allow);
    return allow;
}

void TPageControl::Change() { OnChange(this); }

// Ignores null or the active page, asks OnChanging first, and fires OnChange only when
// ChangeActivePage actually switched.
void TPageControl::UserChangeTo(TTabSheet* page) {
    if (!page || page == activePage_ || !CanChange()) return;
    if (ChangeActivePage(page)) Change();
}

void TPageControl::SelectNextPage(bool goForward, bool checkTabVisible) {
    UserChangeTo(FindNextPage(activePage_, goForward, checkTabVisible));
}

void TPageControl::UserSelectTab(int tabIndex) {
    if (EnabledInParents()) UserChangeTo(PageForTab(tabIndex));
}

// Ctrl+Tab moves forward and Ctrl+Shift+Tab backward, only while focus is inside this control; the
// key is consumed. Other keys go to the base handling.
bool TPageControl::DialogKey(Word key, TShiftState shift) {
    const TCustomForm* form = GetParentForm(this);
    if (key == VK_TAB && shift.Contains(ssCtrl) && form && ContainsControl(form->ActiveControl())) {
        SelectNextPage(!shift.Contains(ssShift));
        return true;
    }
    return TWinControl::DialogKey(key, shift);
}

void TPageControl::SetImages(TCustomImageList* images) { ReleaseLink(images_, this, images); }

void TPageControl::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == images_) images_ = nullptr;
}

// A positive TabHeight wins; otherwise the font line height plus 8.
int TPageControl::TabAreaHeight() const { return tabHeight_ > 0 ? tabHeight_ : FontLineHeight(*Font()) + 8; }

// Tabs are laid left to right, each as wide as TabWidth or its caption plus kTextPadding. Example:
// captions measuring 30 and 40 with TabWidth 0 give tab 1 at left 42, width 52. A negative index
// or one past the last visible tab gives an empty rect.
TRect TPageControl::TabRect(int tabIndex) const {
    int left = 0;
    for (int tab = 0; tab <= tabIndex; ++tab) {
        const TTabSheet* page = PageForTab(tab);
        if (!page) return TRect{};
        const int width = tabWidth_ > 0 ? tabWidth_ : FontTextWidth(*Font(), page->Caption()) + kTextPadding;
        if (tab == tabIndex) return Bounds(left, 0, width, TabAreaHeight());
        left += width;
    }
    return TRect{};
}

// Pages get the area below the tab row, inset by 4 on each side.
void TPageControl::AdjustClientRect(TRect& rect) const {
    TWinControl::AdjustClientRect(rect);
    rect.Top += TabAreaHeight();
    InflateRect(rect, -4, -4);
}

// The OnDrawTab handler takes over only when OwnerDraw is set and a handler exists. Otherwise the
// tab is filled with the button face colour and its caption centred on one line; the rect is
// copied because DrawText takes it by non-const reference.
void TPageControl::DrawTab(int tabIndex, const TRect& rect, bool active) {
    if (ownerDraw_ && OnDrawTab) {
        OnDrawTab(this, tabIndex, rect, active);
        return;
    }
    canvas_->SetFont(Font());
    canvas_->Brush()->SetColor(clBtnFace);
    canvas_->FillRect(rect);
    TRect text = rect;
    if (const TTabSheet* page = PageForTab(tabIndex))
        canvas_->DrawText(page->Caption(), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// Only the tab row is painted here; the active page paints itself as a child.
void TPageControl::Paint() {
    for (int tab = 0; tab < VisibleTabCount(); ++tab)
        DrawTab(tab, TabRect(tab), PageForTab(tab) == activePage_);
}

// ---- TToolButton, TToolBar -------------------------------------------------------------------

const TClassInfo& TToolButton::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TToolButton> b("TToolButton", TGraphicControl::StaticClassInfo());
        return PublishCaption(PublishControl(b))
            .Creatable()
            .Enum("Style", TypeInfoToolButtonStyle(), &TToolButton::Style, &TToolButton::SetStyle)
            .Int("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex)
            .Bool("Down", &TToolButton::Down, &TToolButton::SetDown)
            .Bool("Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped)
            .Object("DropdownMenu", &TToolButton::DropdownMenu, &TToolButton::SetDropdownMenu)
            .Build();
    }();
    return info;
}

// Default button size before a tool bar lays it out.
TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 23, 22); }

TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

// The old bar is captured before re-parenting so it can close the gap left by the button; the new
// bar then lays out again with the button included.
void TToolButton::SetParent(TWinControl* parent) {
    TToolBar* before = ToolBar();
    TGraphicControl::SetParent(parent);
    if (before && before != ToolBar()) before->ArrangeButtons();
    if (TToolBar* bar = ToolBar()) bar->ArrangeButtons();
}

// Separators and dividers take a fixed 8 px width, so a style change re-lays the bar.
void TToolButton::SetStyle(TToolButtonStyle style) {
    style_ = style;
    if (TToolBar* bar = ToolBar()) bar->ArrangeButtons();
    Invalidate();
}

void TToolButton::SetDropdownMenu(TPopupMenu* menu) { ReleaseLink(dropdownMenu_, this, menu); }

void TToolButton::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == dropdownMenu_) dropdownMenu_ = nullptr;
}

// Separators and dividers ignore clicks; a check button toggles Down before Click fires.
void TToolButton::UserClick() {
    if (style_ == tbsSeparator || style_ == tbsDivider) return;
    if (style_ == tbsCheck) SetDown(!down_);
    Click();
}

// Pops the menu at the button's bottom-left corner in screen coordinates, with this button as the
// popup component; nothing happens when no menu is linked or the button is disabled.
void TToolButton::UserDropDown() {
    if (!dropdownMenu_ || !EnabledInParents()) return;
    const TPoint at = ClientToScreen(Point(0, Height()));
    dropdownMenu_->SetPopupComponent(this);
    dropdownMenu_->Popup(at.X, at.Y);
}

// The image comes from the parent bar's image list, centred in the button; a pressed button gets a
// frame around its client area.
void TToolButton::Paint() {
    TCanvas* canvas = Canvas();
    const TToolBar* bar = ToolBar();
    if (bar && bar->Images() && imageIndex_ >= 0) {
        const int x = (Width() - bar->Images()->Width()) / 2;
        const int y = (Height() - bar->Images()->Height()) / 2;
        bar->Images()->Draw(canvas, x, y, imageIndex_);
    }
    if (down_) canvas->FrameRect(ClientRect());
}

const TClassInfo& TToolBar::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TToolBar> b("TToolBar", TWinControl::StaticClassInfo());
        return PublishWinControl(b)
            .Creatable()
            .Bool("Flat", &TToolBar::Flat, &TToolBar::SetFlat)
            .Int("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth)
            .Int("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight)
            .Bool("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions)
            .Object("Images", &TToolBar::Images, &TToolBar::SetImages)
            .Build();
    }();
    return info;
}

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 150, 29);
    SetAlign(alTop);
}

// Width and height are kept at 1 or more, and the bar re-lays its buttons after each change.
void TToolBar::SetButtonWidth(int width) {
    buttonWidth_ = std::max(1, width);
    ArrangeButtons();
}

void TToolBar::SetButtonHeight(int height) {
    buttonHeight_ = std::max(1, height);
    ArrangeButtons();
}

void TToolBar::SetImages(TCustomImageList* images) { ReleaseLink(images_, this, images); }

void TToolBar::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == images_) images_ = nullptr;
}

// Counts only TToolButton children; other controls on the bar are skipped.
int TToolBar::ButtonCount() const {
    return static_cast<int>(std::count_if(ControlList().begin(), ControlList().end(), [](TControl* c) {
        return dynamic_cast<TToolButton*>(c) != nullptr;
    }));
}

// Returns the index-th tool button in child order, skipping other controls; throws when there are
// too few.
TToolButton* TToolBar::Buttons(int index) const {
    for (TControl* control : ControlList())
        if (auto* button = dynamic_cast<TToolButton*>(control); button && index-- == 0) return button;
    IndexError(index);
}

// Visible buttons are placed left to right in child order at top 0 and ButtonHeight tall. With
// ButtonWidth 23, a button, a separator and a button land at 0, 23 and 31.
void TToolBar::ArrangeButtons() {
    int left = 0;
    for (TControl* control : ControlList()) {
        auto* button = dynamic_cast<TToolButton*>(control);
        if (!button || !button->Visible()) continue;
        const bool gap = button->Style() == tbsSeparator || button->Style() == tbsDivider;
        const int width = gap ? 8 : buttonWidth_;
        button->SetBounds(left, 0, width, buttonHeight_);
        left += width;
    }
}

// ---- tree view -------------------------------------------------------------------------------

const TClassInfo& TTreeNode::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TTreeNode>("TTreeNode", TPersistent::StaticClassInfo())
                                       .Str("Text", &TTreeNode::Text, &TTreeNode::SetText)
                                       .Int("ImageIndex", &TTreeNode::ImageIndex, &TTreeNode::SetImageIndex)
                                       .Build();
    return info;
}

// A null parent marks a root node, kept in the owner's roots_.
TTreeNode::TTreeNode(TTreeNodes* owner, TTreeNode* parent) : owner_(owner), parent_(parent) {}

// Deleting a node frees its whole subtree.
TTreeNode::~TTreeNode() {
    for (TTreeNode* child : children_)
        delete child;
}

TTreeNode* TTreeNode::Item(int index) const {
    if (index < 0 || index >= Count()) IndexError(index);
    return children_[index];
}

// Position among its siblings: the parent's children, or the roots for a root node.
int TTreeNode::Index() const {
    const auto& siblings = parent_ ? parent_->children_ : owner_->roots_;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

// Number of ancestors, so a root is level 0.
int TTreeNode::Level() const {
    int level = 0;
    for (const TTreeNode* node = parent_; node; node = node->parent_)
        ++level;
    return level;
}

// Pre-order walk: the first child, else the next sibling of this node or of its nearest ancestor
// that has one; null after the last node.
TTreeNode* TTreeNode::GetNext() const {
    if (!children_.empty()) return children_.front();
    for (const TTreeNode* node = this; node; node = node->parent_) {
        const auto& siblings = node->parent_ ? node->parent_->children_ : node->owner_->roots_;
        const size_t next = static_cast<size_t>(node->Index()) + 1;
        if (next < siblings.size()) return siblings[next];
    }
    return nullptr;
}

void TTreeNode::Delete() { owner_->Delete(this); }

const TClassInfo& TTreeNodes::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TTreeNodes>("TTreeNodes", TPersistent::StaticClassInfo()).Build();
    return info;
}

TTreeNodes::TTreeNodes(TTreeView* owner) : owner_(owner) {}

TTreeNodes::~TTreeNodes() {
    for (TTreeNode* node : roots_)
        delete node;
}

// Count and Item walk the whole tree in pre-order, so an index here is a position in that walk
// across all levels.
int TTreeNodes::Count() const {
    int count = 0;
    for (const TTreeNode* node = GetFirstNode(); node; node = node->GetNext())
        ++count;
    return count;
}

TTreeNode* TTreeNodes::Item(int index) const {
    int at = 0;
    for (TTreeNode* node = GetFirstNode(); node; node = node->GetNext())
        if (at++ == index) return node;
    IndexError(index);
}

// Adds the node as the last sibling of the given node; a null sibling adds a root.
TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const std::string& text) {
    return AddChild(sibling ? sibling->parent_ : nullptr, text);
}

// The new node is appended at the end of its parent's children, or of the roots for a null parent.
TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const std::string& text) {
    auto* node = new TTreeNode(this, parent);
    node->text_ = text;
    (parent ? parent->children_ : roots_).push_back(node);
    owner_->Invalidate();
    return node;
}

// If the selected node is this node or any node below it, the view's selection is cleared first
// because the whole subtree is about to be freed.
void TTreeNodes::Delete(TTreeNode* node) {
    if (!node) return;
    for (const TTreeNode* n = owner_->selected_; n; n = n->parent_)
        if (n == node) {
            owner_->selected_ = nullptr;
            break;
        }
    auto& siblings = node->parent_ ? node->parent_->children_ : roots_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    delete node;
    owner_->Invalidate();
}

// Deletes roots from the back; each Delete frees a whole subtree.
void TTreeNodes::Clear() {
    while (!roots_.empty())
        Delete(roots_.back());
}

const TClassInfo& TTreeView::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TTreeView> b("TTreeView", TWinControl::StaticClassInfo());
        // Items is published with a getter only.
        return PublishWinControl(b).Creatable().Object("Items", &TTreeView::Items).Build();
    }();
    return info;
}

// The node collection is created with this view as owner so node changes can repaint it.
TTreeView::TTreeView(TComponent* owner) : TWinControl(owner), items_(std::make_unique<TTreeNodes>(this)) {
    SetTabStop(true);
    SetBounds(0, 0, 121, 97);
}

TTreeView::~TTreeView() = default;

// ---- status bar ------------------------------------------------------------------------------

const TClassInfo& TStatusPanel::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TStatusPanel>("TStatusPanel", TCollectionItem::StaticClassInfo())
            .Str("Text", &TStatusPanel::Text, &TStatusPanel::SetText)
            .Int("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth)
            .Enum("Alignment", TypeInfoAlignment(), &TStatusPanel::Alignment, &TStatusPanel::SetAlignment)
            .Build();
    return info;
}

TStatusPanel::TStatusPanel(TCollection* collection) : TCollectionItem(collection) {}

// Every setter here raises Changed(false) after storing the value.
void TStatusPanel::SetText(const std::string& text) {
    text_ = text;
    Changed(false);
}

// Negative widths are stored as 0.
void TStatusPanel::SetWidth(int width) {
    width_ = std::max(0, width);
    Changed(false);
}

// Copies all fields and raises one Changed; any other source goes to the base Assign.
void TStatusPanel::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TStatusPanel*>(source);
    if (!other) return TCollectionItem::Assign(source);
    text_ = other->text_;
    width_ = other->width_;
    alignment_ = other->alignment_;
    Changed(false);
}

const TClassInfo& TStatusPanels::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TStatusPanels>("TStatusPanels", TCollection::StaticClassInfo()).Build();
    return info;
}

// The factory makes the collection create TStatusPanel items.
TStatusPanels::TStatusPanels(TPersistent* owner)
    : TCollection([](TCollection* c) -> TCollectionItem* { return new TStatusPanel(c); }, owner) {}

const TClassInfo& TStatusBar::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TStatusBar> b("TStatusBar", TWinControl::StaticClassInfo());
        return PublishWinControl(b)
            .Creatable()
            .Object("Panels", &TStatusBar::Panels, &TStatusBar::SetPanels)
            .Bool("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel)
            .Str("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText)
            .Build();
    }();
    return info;
}

// The panels collection is created with the bar as owner; by default the bar sits at the bottom of
// its parent.
TStatusBar::TStatusBar(TComponent* owner)
    : TWinControl(owner), panels_(std::make_unique<TStatusPanels>(this)) {
    SetBounds(0, 0, 150, 19);
    SetAlign(alBottom);
}

TStatusBar::~TStatusBar() = default;

}  // namespace krv
