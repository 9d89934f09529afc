/*
 * Applies a language package to a tree of components: a component whose name matches a package
 * element gets each attribute of that element written through it, the attribute name being a
 * property path such as "Lines_2" or "ListView.Items_0.Caption". Walk resolves the path and
 * ApplyValue writes the text. TLanguageController holds either package text or a package file.
 * Open parses it into a TLangPackage and hands it to a TLangReader. ReadComponent visits owned
 * components recursively and raises BeforeLoadComponent and AfterLoadComponent around each
 * element. Close drops the reader and the package, and a change to the package text deactivates
 * the controller.
 */
#include "runtime/LanguageController.h"

#include <algorithm>
#include <climits>

#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/TypInfo.h"

namespace krv {

namespace {

// Longest string list a package may grow: a larger line index is a bad value, not a reason to
// allocate millions of lines.
constexpr int64_t kMaxLineIndex = 65535;

// One segment of a property path: a name and, after the first "_", an integer index.
struct PathSegment {
    std::string name;
    bool hasIndex = false;
    int64_t index = -1;
};

// Splits at the first underscore when the rest is only signs and digits and parses as a 64-bit
// integer. Example: "Items_3" gives name "Items" and index 3. "Btn_OK" stays a name without an
// index. "Lines_-1" keeps index -1, which ApplyValue skips.
PathSegment SplitSegment(const std::string& text) {
    PathSegment segment{Trim(text)};
    size_t underscore = segment.name.find('_');
    if (underscore == std::string::npos) return segment;
    std::string rest = segment.name.substr(underscore + 1);
    int64_t index;
    bool digitsOnly = !rest.empty() && rest.find_first_not_of("+-0123456789") == std::string::npos;
    if (!digitsOnly || !TryStrToInt64(rest, index)) return segment;  // the whole segment is the name
    segment.name.resize(underscore);
    segment.hasIndex = true;
    segment.index = index;
    return segment;
}

// Never returns an empty vector (an empty path gives one empty part), so Walk's parts.back()
// always exists; "A..B" yields an empty middle segment.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t dot; (dot = path.find('.', start)) != std::string::npos; start = dot + 1)
        parts.push_back(path.substr(start, dot - start));
    parts.push_back(path.substr(start));
    return parts;
}

// The object a published object-valued property holds; nullptr when there is none.
TObject* ObjectProperty(TObject* object, const std::string& name) {
    const TPropInfo* prop = GetPropInfo(object, name);
    // Only class-kind published properties count; an integer or string property of that name gives
    // nullptr.
    if (!prop || prop->Kind() != tkClass) return nullptr;
    return GetObjectProp(object, *prop);
}

// ---- the controls that packages treat by kind ------------------------------------------------

bool IsA(const TObject* object, const char* className) { return object && object->InheritsFrom(className); }

// Element n of a list view's columns or items or of a tree view's nodes (in the tree's overall
// order); `handled` tells whether the object is such a view.
TObject* LangViewElement(TObject* object, const std::string& name, int index, bool& handled) {
    if (auto* view = dynamic_cast<TCustomListView*>(object)) {
        handled = true;
        // Callers pass only "Items" or "Columns", so any name but Columns means the items; the
        // index is already known to be non-negative.
        if (SameText(name, "Columns")) return index < view->Columns()->Count() ? view->Columns()->Items(index) : nullptr;
        return index < view->Items()->Count() ? view->Items()->Item(index) : nullptr;
    }
    // A tree view asked for "Columns" is not handled here, so ElementOf falls back to a collection
    // property of that name.
    if (auto* tree = dynamic_cast<TTreeView*>(object); tree && SameText(name, "Items")) {
        handled = true;
        return index < tree->Items()->Count() ? tree->Items()->Item(index) : nullptr;
    }
    handled = false;
    return nullptr;
}

// A list item's "Caption" and a tree node's "Text"; false for other objects and names.
bool LangSetItemText(TObject* object, const std::string& name, const std::string& value) {
    if (auto* item = dynamic_cast<TListItem*>(object); item && SameText(name, "Caption")) {
        item->SetCaption(value);
        return true;
    }
    if (auto* node = dynamic_cast<TTreeNode*>(object); node && SameText(name, "Text")) {
        node->SetText(value);
        return true;
    }
    return false;
}

// The selected item of a combo box; the data-aware one of the grid pack is reached through its
// published ItemIndex.
int ItemIndexOf(TComponent* combo) {
    if (auto* standard = dynamic_cast<TCustomComboBox*>(combo)) return standard->ItemIndex();
    const TPropInfo* prop = GetPropInfo(combo, "ItemIndex");
    // -1 when the component is no standard combo box and publishes no ItemIndex.
    return prop ? static_cast<int>(GetOrdProp(combo, *prop)) : -1;
}

void SetItemIndexOf(TComponent* combo, int index) {
    if (auto* standard = dynamic_cast<TCustomComboBox*>(combo))
        standard->SetItemIndex(index);
    else if (const TPropInfo* prop = GetPropInfo(combo, "ItemIndex"))
        SetOrdProp(combo, *prop, index);
}

// Element n of what "Items" or "Columns" names on the object: the columns, items or nodes of a
// list or tree view, else the items of a collection-valued property. nullptr when out of range.
TObject* ElementOf(TObject* object, const std::string& name, int64_t index) {
    // Rejects negative indexes and those beyond int range before the narrowing casts below.
    if (index < 0 || index > INT_MAX) return nullptr;
    bool handled = false;
    TObject* element = LangViewElement(object, name, static_cast<int>(index), handled);
    if (handled) return element;
    auto* collection = dynamic_cast<TCollection*>(ObjectProperty(object, name));
    if (!collection || index >= collection->Count()) return nullptr;
    return collection->Items(static_cast<int>(index));
}

void SetLine(TStrings& lines, int64_t index, const std::string& value) {
    if (index < 0 || index > kMaxLineIndex) return;
    while (lines.Count() <= index) lines.Add("");
    lines.SetStrings(static_cast<int>(index), value);
}

// The walk through a path of the form A.B.Items_2.P: the object reached and the last segment.
struct PathTarget {
    TObject* object = nullptr;
    PathSegment last;
};

PathTarget Walk(TComponent* component, const std::string& path) {
    std::vector<std::string> parts = SplitPath(path);
    // The last segment is split first; an indexed intermediate segment that names no list replaces
    // it.
    PathTarget target{component, SplitSegment(parts.back())};
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        PathSegment segment = SplitSegment(parts[i]);
        bool isList = SameText(segment.name, "Items") || SameText(segment.name, "Columns");
        if (segment.hasIndex && isList) {
            if (TObject* element = ElementOf(target.object, segment.name, segment.index)) target.object = element;
            // For example, "Columns_9" on a view with 3 columns leaves the rest of the path
            // applied to the view itself.
            continue;  // out of range: the walk stays where it is
        }
        if (segment.hasIndex) {  // any other indexed segment ends the walk and takes the value
            target.last = segment;
            return target;
        }
        // A plain segment steps into an object-valued property; a missing or non-object property
        // leaves a null object, which ApplyValue skips.
        target.object = ObjectProperty(target.object, segment.name);
        if (!target.object) return target;
    }
    return target;
}

void ApplyValue(TComponent* component, const std::string& path, const std::string& value) {
    PathTarget target = Walk(component, path);
    const PathSegment& last = target.last;
    // A negative index on the last segment writes nothing.
    if (!target.object || (last.hasIndex && last.index < 0)) return;
    if (last.hasIndex && !dynamic_cast<TStrings*>(target.object)) {
        target.object = ObjectProperty(target.object, last.name);
        if (!target.object) return;
    }
    // A string list takes only indexed lines; an unindexed name on it, as in "Lines.Text", is not
    // written.
    if (auto* lines = dynamic_cast<TStrings*>(target.object)) {
        if (last.hasIndex) SetLine(*lines, last.index, value);
        return;
    }
    // Checked before the generic write, so list item captions and tree node texts go through their
    // own setters.
    if (LangSetItemText(target.object, last.name, value)) return;
    SetPropFromText(target.object, last.name, value);
}

// The package file, shared while it is unchanged; a missing one as the parser reports it.
std::shared_ptr<const TLangPackage> PackageOfFile(const std::string& path) {
    // LoadLangPackage gives nullptr for a missing file; loading that path into an empty document
    // records the parser's error, which Open then raises.
    if (auto parsed = LoadLangPackage(path)) return parsed;
    XmlDocument missing;
    missing.Load(path);
    return std::make_shared<const TLangPackage>(std::move(missing));
}

}  // namespace

// ---- component readers -----------------------------------------------------------------------

void TComponentRead::Apply(const XmlNode& attribute) {
    // Does nothing for an absent attribute or when no component is bound.
    if (!attribute || !component_) return;
    try {
        // The attribute's name is the property path and its text is the value.
        ApplyValue(component_, attribute.NodeNameA(), attribute.TextA());
    } catch (const std::exception&) {
        // A missing property, a value that does not convert or an object property: skipped.
    }
}

void TComponentRead::ReadAttribute(const Variant& indexOrName) {
    // An integer variant picks the attribute by position and text picks it by name; other kinds
    // are ignored.
    if (indexOrName.Kind() == VarKind::Integer)
        Apply(node_.Attribute(indexOrName.AsInteger()));
    else if (indexOrName.IsText())
        Apply(node_.AttributeNode(indexOrName.AsString()));
}

void TComponentRead::ReadAttributes() {
    XmlNodeList attributes = node_.Attributes();
    for (int i = 0; i < attributes.Length(); ++i) Apply(attributes.Item(i));
}

void TCustomComboBoxRead::ReadAttributes() {
    // The selection is saved before the items are rewritten from the package and put back
    // afterwards.
    int selected = ItemIndexOf(GetComponent());
    TComponentRead::ReadAttributes();
    SetItemIndexOf(GetComponent(), selected);
}

void TwwDBCustomComboBoxRead::ReadAttributes() {
    int selected = ItemIndexOf(GetComponent());
    TComponentRead::ReadAttributes();
    SetItemIndexOf(GetComponent(), selected);
}

std::unique_ptr<ILangRead> TReaderFactory::CreateReader(TComponent* component, const XmlNode& node) {
    // The first match wins, so the class-name test decides before the standard combo box test.
    if (IsA(component, "TwwDBCustomComboBox")) return std::make_unique<TwwDBCustomComboBoxRead>(component, node);
    if (dynamic_cast<TCustomComboBox*>(component)) return std::make_unique<TCustomComboBoxRead>(component, node);
    return std::make_unique<TComponentRead>(component, node);
}

// ---- package reader --------------------------------------------------------------------------

TLangReader::TLangReader(XmlDocument document)
    : TLangReader(std::make_shared<const TLangPackage>(std::move(document))) {}

TLangReader::TLangReader(std::shared_ptr<const TLangPackage> package)
    : package_(std::move(package)), root_(package_->Document().DocumentElement()) {}

void TLangReader::SetExcludeControls(const TStrings& names) {
    excluded_.clear();
    // Names are stored trimmed and upper-cased, so IsExcluded compares case-insensitively and
    // ignores surrounding blanks.
    for (int i = 0; i < names.Count(); ++i) excluded_.push_back(UpperCase(Trim(names[i])));
}

bool TLangReader::IsExcluded(const std::string& name) const {
    std::string key = UpperCase(Trim(name));
    return std::find(excluded_.begin(), excluded_.end(), key) != excluded_.end();
}

void TLangReader::Read(TComponent* component, const XmlNode& node) {
    BeforeLoadComponent(component, node);
    TReaderFactory::CreateReader(component, node)->ReadAttributes();
    AfterLoadComponent(component, node);
}

void TLangReader::ReadComponent(TComponent* component) {
    if (!component) return;
    // Forms and data modules first take the package root's attributes, then their own named
    // element if there is one.
    if ((dynamic_cast<TCustomForm*>(component) || IsA(component, "TDataModule")) && root_) Read(component, root_);
    const std::string& name = component->Name();
    // An excluded name skips only that component's element; its owned components are still visited
    // below.
    if (!name.empty() && !IsExcluded(name)) {
        if (XmlNode element = package_->FirstElement(name)) Read(component, element);
    }
    // Depth-first over owned components, not over parent controls.
    for (int i = 0; i < component->ComponentCount(); ++i) ReadComponent(component->Components(i));
}

// ---- controller ------------------------------------------------------------------------------

const TClassInfo& TLanguageController::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TLanguageController>("TLanguageController", TComponent::StaticClassInfo())
            .Bool("Active", &TLanguageController::Active, &TLanguageController::SetActive)
            .Event("AfterClose", &TLanguageController::AfterClose)
            .Event("AfterOpen", &TLanguageController::AfterOpen)
            .Event("BeforeClose", &TLanguageController::BeforeClose)
            .Event("BeforeOpen", &TLanguageController::BeforeOpen)
            .Event("AfterLoadComponent", &TLanguageController::AfterLoadComponent)
            .Event("BeforeLoadComponent", &TLanguageController::BeforeLoadComponent)
            .Object("ExcludeControls", &TLanguageController::ExcludeControls, &TLanguageController::SetExcludeControls)
            .Build();
    return info;
}

TLanguageController::TLanguageController(TComponent* owner)
    : TComponent(owner), package_(std::make_unique<TStringList>()), excludeControls_(std::make_unique<TStringList>()) {
    package_->OnChange = TNotifyEvent(this, &TLanguageController::PackageChanged);
    excludeControls_->OnChange = TNotifyEvent(this, &TLanguageController::ExcludeControlsChanged);
}

TLanguageController::~TLanguageController() {
    package_->OnChange.Clear();
    excludeControls_->OnChange.Clear();
}

// Activity is derived from the parsed package having a root element; there is no separate flag.
bool TLanguageController::Active() const { return parsed_ && parsed_->Document().DocumentElement(); }

void TLanguageController::SetActive(bool active) {
    // During streaming the value is only remembered; Loaded applies it once all properties are
    // read.
    if (IsLoading()) {
        streamedActive_ = active;
        return;
    }
    // Setting the current state again fires no events.
    if (active == Active()) return;
    if (active) {
        Open();
    } else {
        BeforeClose(this);
        Close();
        AfterClose(this);
    }
}

void TLanguageController::Loaded() {
    TComponent::Loaded();
    if (streamedActive_) SetActive(true);
}

void TLanguageController::Open() {
    BeforeOpen(this);
    // Closing first means a failed Open leaves the controller inactive, with BeforeOpen raised but
    // not AfterOpen.
    Close();
    std::shared_ptr<const TLangPackage> parsed;
    // Package text takes precedence over the package file.
    if (package_->Count() > 0) {
        XmlDocument document;
        document.LoadXml(package_->Text());
        parsed = std::make_shared<const TLangPackage>(std::move(document));
    } else if (packageFile_.empty()) {
        // Raised when there is neither package text nor a package file.
        throw LanguageControllerError(Format("Cannot Find File %s!", {packageFile_}));
    } else {
        parsed = PackageOfFile(packageFile_);
    }
    const XmlParseError& error = parsed->Document().ParseError();
    // Checked for text and file alike, including a missing file reported through PackageOfFile.
    if (error.ErrorCode != 0) throw LanguageControllerError(error.Reason);
    // Set only after the check, so a package that did not parse never makes the controller active.
    parsed_ = parsed;
    reader_ = std::make_unique<TLangReader>(std::move(parsed));
    // The reader gets the current exclusions and events at each Open.
    reader_->SetExcludeControls(*excludeControls_);
    reader_->BeforeLoadComponent = BeforeLoadComponent;
    reader_->AfterLoadComponent = AfterLoadComponent;
    AfterOpen(this);
}

void TLanguageController::Close() {
    reader_.reset();
    parsed_.reset();
}

TLangReader& TLanguageController::Reader() const {
    // Raises unless the controller is active with a reader.
    if (!Active() || !reader_) throw LanguageControllerError("No active LanguageController!");
    return *reader_;
}

void TLanguageController::SetPackageFile(const std::string& path) { packageFile_ = path; }

void TLanguageController::PackageChanged(TObject*) {
    // Package text replaces the file, so Open never uses a stale file name; clearing the text
    // keeps whatever file name is set.
    if (package_->Count() > 0) packageFile_.clear();
    if (!IsLoading()) SetActive(false);
}

void TLanguageController::ExcludeControlsChanged(TObject*) {
    // A live reader gets changed exclusions at once, without reopening.
    if (reader_) reader_->SetExcludeControls(*excludeControls_);
}

// ---- controller of the installation's packages -----------------------------------------------

const TClassInfo& TKrLangController::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TKrLangController>("TKrLangController", TLanguageController::StaticClassInfo())
            .Creatable()
            .Str("LangPackageName", &TKrLangController::LangPackageName, &TKrLangController::SetLangPackageName)
            .Enum("DesignType", TypeInfoDesignType(), &TKrLangController::DesignType, &TKrLangController::SetDesignType)
            .Build();
    return info;
}

TKrLangController::TKrLangController(TComponent* owner) : TLanguageController(owner) {}

void TKrLangController::SetLangPackageName(const std::string& name) {
    if (name == langPackageName_) return;
    langPackageName_ = name;
    std::string path = LanguagePackagePath(designType_, name);
    // Nothing is reset when the path is unchanged, for example both "" when there is no language
    // folder.
    if (path == PackageFile()) return;
    SetPackageFile(path);
    // Drops any package text so the file is used, then deactivates so the next Open reads the new
    // file.
    ClearPackage();
    SetActive(false);
}

}  // namespace krv
