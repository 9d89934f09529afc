/*
 * Implements a tagged value holding one kind at a time: a scalar union read through int_, bool_ or
 * float_, narrow or wide text, a shared dispatch pointer, or an owned array of one or two
 * dimensions. Copies duplicate the array, moves leave the source Empty, and assignment first takes
 * the source aside because it may be an element of the target's own array. The As readers convert
 * between kinds by fixed rules and throw EVariantTypeCastError through CastError when they cannot.
 * Array access goes through Arr and ArrayData::Offset, which throw on non-arrays, a wrong number
 * of indices and out-of-range indices.
 */
#include "platform/Variant.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/CodePage.h"
#include "platform/Dispatch.h"
#include "platform/SysUtils.h"

namespace krv {

// Elements sit in one flat vector; with bounds 1..3 and 0..1, element (2,1) is at (2-1) + (1-0)*3
// = 4.
struct Variant::ArrayData {
    std::vector<VarArrayBound> bounds;  // one or two dimensions
    std::vector<Variant> elements;      // first index varies fastest

    // Indexing a two-dimensional array with one index throws rather than reading a row, and the
    // other way round.
    size_t Offset(int i) const {
        if (bounds.size() != 1) throw EVariantBadIndexError("Variant array index out of bounds");
        if (i < bounds[0].low || i > bounds[0].high)
            throw EVariantBadIndexError("Variant array index out of bounds");
        return size_t(i - bounds[0].low);
    }
    size_t Offset(int i, int j) const {
        if (bounds.size() != 2) throw EVariantBadIndexError("Variant array index out of bounds");
        if (i < bounds[0].low || i > bounds[0].high || j < bounds[1].low || j > bounds[1].high)
            throw EVariantBadIndexError("Variant array index out of bounds");
        return size_t(i - bounds[0].low) + size_t(j - bounds[1].low) * size_t(bounds[0].Count());
    }
};

void Variant::ArrayDeleter::operator()(ArrayData* data) const noexcept { delete data; }

Variant::Variant(DispatchPtr object) noexcept : kind_(VarKind::Dispatch), int_(0) {
    if (object)
        dispatch_ = std::move(object);
    else
        kind_ = VarKind::Empty;  // a nil interface assigned to a variant leaves it unassigned
}

Variant::Variant(const Variant& other) : int_(0) { CopyFrom(other); }
Variant::Variant(Variant&& other) noexcept : int_(0) { MoveFrom(std::move(other)); }

Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        Variant copy(other);  // other may live inside this variant's array
        // Destroy runs only after the copy has succeeded, so a throwing copy leaves this variant
        // unchanged.
        Destroy();
        MoveFrom(std::move(copy));
    }
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
    if (this != &other) {
        Variant taken;
        taken.MoveFrom(std::move(other));  // other may live inside this variant's array
        Destroy();
        MoveFrom(std::move(taken));
    }
    return *this;
}

Variant::~Variant() = default;

// Resets every member, not only the one the kind uses; shrink_to_fit hands back the strings'
// buffers.
void Variant::Destroy() noexcept {
    text_.clear();
    text_.shrink_to_fit();
    wide_.clear();
    wide_.shrink_to_fit();
    dispatch_.reset();
    array_.reset();
    kind_ = VarKind::Empty;
    int_ = 0;
}

void Variant::CopyFrom(const Variant& other) {
    kind_ = other.kind_;
    std::memcpy(&int_, &other.int_, sizeof int_);  // the whole scalar union
    text_ = other.text_;
    wide_ = other.wide_;
    dispatch_ = other.dispatch_;
    // The array and its elements are duplicated, while dispatch_ ends up shared with the source.
    if (other.array_) array_.reset(new ArrayData(*other.array_));
}

void Variant::MoveFrom(Variant&& other) noexcept {
    kind_ = other.kind_;
    std::memcpy(&int_, &other.int_, sizeof int_);  // the whole scalar union
    text_ = std::move(other.text_);
    wide_ = std::move(other.wide_);
    dispatch_ = std::move(other.dispatch_);
    array_ = std::move(other.array_);
    // The source is left Empty with a zero scalar, so later reads of it see an empty variant.
    other.kind_ = VarKind::Empty;
    other.int_ = 0;
}

const char* VarKindName(VarKind kind) {
    switch (kind) {
        case VarKind::Empty: return "Empty";
        case VarKind::Null: return "Null";
        case VarKind::Integer: return "Integer";
        case VarKind::Boolean: return "Boolean";
        // Float reports as Double and WideString as OleStr, the same names CastError prints as
        // targets.
        case VarKind::Float: return "Double";
        case VarKind::Date: return "Date";
        case VarKind::String: return "String";
        case VarKind::WideString: return "OleStr";
        case VarKind::Dispatch: return "Dispatch";
        case VarKind::Array: return "Array";
    }
    return "Unknown";
}

std::string Variant::TypeName() const { return VarKindName(kind_); }

// Builds the message from the current kind and the target, so reading an array as String gives
// "Could not convert variant of type (Array) into type (String)".
void Variant::CastError(const char* target) const {
    throw EVariantTypeCastError(std::string("Could not convert variant of type (") + TypeName() +
                                ") into type (" + target + ")");
}

namespace {
// Rounds half to even, as the variant conversions of the GUI library do.
bool RoundToInt64(double value, int64_t& out) {
    // NaN and infinities cannot be rounded, and the caller then raises its cast error.
    if (!std::isfinite(value)) return false;
    // So 2.5 becomes 2, 3.5 becomes 4 and -2.5 becomes -2.
    double rounded = std::nearbyint(value);  // default rounding mode: to nearest, ties to even
    // The limits are minus and plus 2^63; a rounded value at or beyond them would not fit the
    // int64_t cast below.
    if (rounded < -9.2233720368547758e18 || rounded >= 9.2233720368547758e18) return false;
    out = int64_t(rounded);
    return true;
}
}  // namespace

std::string Variant::AsString() const {
    switch (kind_) {
        case VarKind::Empty:
        // Empty and Null both read as an empty string, not as an error.
        case VarKind::Null: return {};
        case VarKind::Integer: return IntToStr(int_);
        case VarKind::Boolean: return bool_ ? "True" : "False";
        case VarKind::Float: return FloatToStr(float_);
        case VarKind::Date:
            // A date outside the calendar breaks out to CastError instead of being printed.
            if (!IsDateInCalendar(float_)) break;
            return DateTimeToStr(float_);
        case VarKind::String: return text_;
        case VarKind::WideString: return WideToAnsi(wide_);
        case VarKind::Dispatch:
        case VarKind::Array: break;
    }
    CastError("String");
}

std::u16string Variant::AsWideString() const {
    if (kind_ == VarKind::WideString) return wide_;
    if (kind_ == VarKind::Dispatch || kind_ == VarKind::Array) CastError("OleStr");
    // Other kinds go through the narrow text and AnsiToWide, so Integer 7 becomes u"7" and Null an
    // empty wide string.
    return AnsiToWide(AsString());
}

int64_t Variant::AsInt64() const {
    int64_t value = 0;
    switch (kind_) {
        case VarKind::Empty: return 0;
        case VarKind::Integer: return int_;
        // True reads as -1, not 1.
        case VarKind::Boolean: return bool_ ? -1 : 0;
        case VarKind::Float:
        case VarKind::Date:
            if (RoundToInt64(float_, value)) return value;
            break;
        case VarKind::String:
        case VarKind::WideString: {
            std::string text = AsString();
            double number = 0;
            // Text is tried as a whole integer first, keeping full 64-bit precision; otherwise it
            // is parsed as a float and rounded half to even, so "2.5" gives 2. Null reaches
            // default and throws, unlike Empty.
            if (TryStrToInt64(text, value)) return value;
            if (TryStrToFloat(text, number) && RoundToInt64(number, value)) return value;
            break;
        }
        default: break;
    }
    CastError("Int64");
}

int Variant::AsInteger() const {
    int64_t value = AsInt64();
    // The range is checked on the 64-bit value, so 3000000000 throws rather than wrapping.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        CastError("Integer");
    return int(value);
}

double Variant::AsFloat() const {
    double value = 0;
    switch (kind_) {
        case VarKind::Empty: return 0;
        case VarKind::Integer: return double(int_);
        // As in AsInt64, true reads as -1.
        case VarKind::Boolean: return bool_ ? -1 : 0;
        case VarKind::Float:
        case VarKind::Date: return float_;
        case VarKind::String:
        case VarKind::WideString:
            // Text must parse as a float; unlike AsInt64 it is not rounded.
            if (TryStrToFloat(AsString(), value)) return value;
            break;
        default: break;
    }
    CastError("Double");
}

double Variant::AsDate() const {
    // Whatever it comes from, a date outside the calendar can be neither printed nor split.
    double value = 0;
    // Boolean, Null, Dispatch and Array all reach the default and throw.
    switch (kind_) {
        case VarKind::Empty: return 0;
        case VarKind::Integer: value = double(int_); break;
        case VarKind::Float:
        case VarKind::Date: value = float_; break;
        case VarKind::String:
        case VarKind::WideString: {
            std::string text = AsString();
            // Text is tried as a date and time first, then as a plain number.
            if (!TryStrToDateTime(text, value) && !TryStrToFloat(text, value)) CastError("Date");
            break;
        }
        default: CastError("Date");
    }
    if (!IsDateInCalendar(value)) CastError("Date");
    return value;
}

bool Variant::AsBoolean() const {
    double number = 0;
    switch (kind_) {
        case VarKind::Empty: return false;
        case VarKind::Integer: return int_ != 0;
        case VarKind::Boolean: return bool_;
        case VarKind::Float:
        case VarKind::Date: return float_ != 0;
        case VarKind::String:
        case VarKind::WideString: {
            // Blanks are trimmed and the words are matched without regard to case, so " true " is
            // true; other text counts as true when it parses as a non-zero number, so "0.0" is
            // false and "2" is true.
            std::string text = Trim(AsString());
            if (SameText(text, "True")) return true;
            if (SameText(text, "False")) return false;
            if (TryStrToFloat(text, number)) return number != 0;
            break;
        }
        default: break;
    }
    CastError("Boolean");
}

DispatchPtr Variant::AsDispatch() const {
    if (kind_ == VarKind::Dispatch) return dispatch_;
    // Empty and Null give a null pointer rather than throwing.
    if (kind_ == VarKind::Empty || kind_ == VarKind::Null) return nullptr;
    CastError("Dispatch");
}

// Unlike AsString these convert nothing and return the stored text itself, valid only while the
// variant keeps that kind.
const std::string& Variant::NarrowRef() const {
    if (kind_ != VarKind::String) CastError("String");
    return text_;
}

const std::u16string& Variant::WideRef() const {
    if (kind_ != VarKind::WideString) CastError("OleStr");
    return wide_;
}

// ---- arrays ----------------------------------------------------------------------------------

Variant::ArrayData& Variant::Arr() {
    if (kind_ != VarKind::Array) throw EVariantError("Variant is not an array");
    return *array_;
}

const Variant::ArrayData& Variant::Arr() const {
    if (kind_ != VarKind::Array) throw EVariantError("Variant is not an array");
    return *array_;
}

Variant Variant::MakeArray(const std::vector<VarArrayBound>& bounds) {
    // Checked first, so a request for zero or three dimensions throws before anything is
    // allocated.
    if (bounds.empty() || bounds.size() > 2)
        throw EVariantError("Variant array must have one or two dimensions");
    size_t count = 1;
    for (const VarArrayBound& b : bounds) {
        // In 64 bits: a low bound of INT_MIN has no int below it.
        if (int64_t(b.high) < int64_t(b.low) - 1) throw EVariantError("Invalid variant array bounds");
        // The bound check lets high sit one below low, a dimension with no elements.
        count *= size_t(b.Count());
    }
    Variant v;
    v.kind_ = VarKind::Array;
    v.array_.reset(new ArrayData());
    v.array_->bounds = bounds;
    v.array_->elements.resize(count);
    return v;
}

// Gives 0 for non-arrays instead of throwing, unlike the bound readers below.
int Variant::DimCount() const { return kind_ == VarKind::Array ? int(array_->bounds.size()) : 0; }

int Variant::LowBound(int dim) const {
    const ArrayData& a = Arr();
    // Dimensions are numbered from 1, so LowBound(1) is the first dimension.
    if (dim < 1 || size_t(dim) > a.bounds.size())
        throw EVariantBadIndexError("Variant array dimension out of range");
    return a.bounds[size_t(dim - 1)].low;
}

int Variant::HighBound(int dim) const {
    const ArrayData& a = Arr();
    if (dim < 1 || size_t(dim) > a.bounds.size())
        throw EVariantBadIndexError("Variant array dimension out of range");
    return a.bounds[size_t(dim - 1)].high;
}

int Variant::ElementCount() const { return int(Arr().elements.size()); }

Variant& Variant::operator[](int index) {
    ArrayData& a = Arr();
    return a.elements[a.Offset(index)];
}

const Variant& Variant::operator[](int index) const {
    const ArrayData& a = Arr();
    return a.elements[a.Offset(index)];
}

Variant& Variant::At(int i, int j) {
    ArrayData& a = Arr();
    return a.elements[a.Offset(i, j)];
}

const Variant& Variant::At(int i, int j) const {
    const ArrayData& a = Arr();
    return a.elements[a.Offset(i, j)];
}

// Only the last dimension can change; a new high of low - 1 empties the array, and a lower one
// throws.
void Variant::Redim(int newHigh) {
    ArrayData& a = Arr();
    VarArrayBound& last = a.bounds.back();
    if (int64_t(newHigh) < int64_t(last.low) - 1) throw EVariantError("Invalid variant array bounds");
    last.high = newHigh;
    // The last dimension varies slowest, so growing or shrinking it keeps every kept element
    // where it is.
    size_t count = 1;
    for (const VarArrayBound& b : a.bounds) count *= size_t(b.Count());
    a.elements.resize(count);
}

std::vector<Variant>& Variant::Elements() { return Arr().elements; }
const std::vector<Variant>& Variant::Elements() const { return Arr().elements; }

bool Variant::operator==(const Variant& other) const {
    // Variants for which IsNumeric holds compare by their AsFloat values, so their kinds may
    // differ; every other pair must have the same kind.
    if (IsNumeric() && other.IsNumeric()) return AsFloat() == other.AsFloat();
    if (kind_ != other.kind_) return false;
    switch (kind_) {
        case VarKind::Empty:
        case VarKind::Null: return true;
        case VarKind::Integer: return int_ == other.int_;
        case VarKind::Boolean: return bool_ == other.bool_;
        case VarKind::Float:
        case VarKind::Date: return float_ == other.float_;
        case VarKind::String: return text_ == other.text_;
        case VarKind::WideString: return wide_ == other.wide_;
        // Dispatch values are equal only when they hold the same object pointer.
        case VarKind::Dispatch: return dispatch_ == other.dispatch_;
        case VarKind::Array:
            // Arrays are equal when their bounds match dimension by dimension and their elements
            // match in order, each compared with this operator.
            return array_->bounds.size() == other.array_->bounds.size() &&
                   std::equal(array_->bounds.begin(), array_->bounds.end(),
                              other.array_->bounds.begin(),
                              [](const VarArrayBound& x, const VarArrayBound& y) {
                                  return x.low == y.low && x.high == y.high;
                              }) &&
                   array_->elements == other.array_->elements;
    }
    return false;
}

// ---- helpers ---------------------------------------------------------------------------------

Variant VarArrayOf(std::vector<Variant> values) {
    // An empty values vector gives bounds 0..-1, an empty array; the vector then replaces the
    // elements, its size matching the count.
    Variant v = Variant::MakeArray({VarArrayBound{0, int(values.size()) - 1}});
    v.Elements() = std::move(values);
    return v;
}

Variant VarArrayOf(std::initializer_list<VarArrayItem> values) {
    std::vector<Variant> elements;
    elements.reserve(values.size());
    for (const VarArrayItem& value : values) value.AppendTo(elements);
    return VarArrayOf(std::move(elements));
}

Variant VarArrayCreate(int low, int high) { return Variant::MakeArray({{low, high}}); }

Variant VarArrayCreate(int low1, int high1, int low2, int high2) {
    return Variant::MakeArray({{low1, high1}, {low2, high2}});
}

void VarArrayRedim(Variant& v, int newHigh) { v.Redim(newHigh); }
bool VarIsArray(const Variant& v) { return v.IsArray(); }
bool VarIsNonEmptyArray(const Variant& v) {
    // Only the first dimension is checked, so a two-dimensional array counts as non-empty whenever
    // its first dimension has elements.
    return v.IsArray() && v.HighBound(1) >= v.LowBound(1);
}
int VarArrayDimCount(const Variant& v) { return v.DimCount(); }
int VarArrayLowBound(const Variant& v, int dim) { return v.LowBound(dim); }
int VarArrayHighBound(const Variant& v, int dim) { return v.HighBound(dim); }
bool VarIsNull(const Variant& v) { return v.IsNull(); }
bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
std::string VarToStr(const Variant& v) { return v.AsString(); }
std::u16string VarToWideStr(const Variant& v) { return v.AsWideString(); }

int VarType(const Variant& v) {
    switch (v.Kind()) {
        case VarKind::Empty: return varEmpty;
        case VarKind::Null: return varNull;
        case VarKind::Integer: return varInteger;
        case VarKind::Boolean: return varBoolean;
        case VarKind::Float: return varDouble;
        case VarKind::Date: return varDate;
        case VarKind::String: return varString;
        case VarKind::WideString: return varOleStr;
        case VarKind::Dispatch: return varDispatch;
        // Arrays report as varArray combined with varVariant, since their elements are variants.
        case VarKind::Array: return varArray | varVariant;
    }
    return varEmpty;
}

}  // namespace krv
