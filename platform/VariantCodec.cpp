/*
 * Converts a Variant to the compact byte form and back. TWireWriter appends a tag byte for each
 * value, then the value's payload. TWireReader reads the same layout from a byte range it borrows,
 * and every read advances one offset through Take. Both sides walk nested arrays with a depth
 * counter that stops at kMaxWireNesting, so neither side sends what the other refuses. The reader
 * also charges values against valuesLeft_ through Claim: once for the top value, and once for each
 * array's whole element count before those elements are allocated. DecodeVariant also insists that
 * no bytes are left over.
 */
#include "platform/VariantCodec.h"

#include <bit>
#include <climits>
#include <cstring>

namespace krv {

namespace {

// Tag values are the enumerators' positions, 0 to 10, so reordering or inserting one changes the
// wire format for both peers. Booleans need no payload because the tag itself carries the value.
enum WireTag : uint8_t {
    kTagEmpty, kTagNull, kTagInteger, kTagFalse, kTagTrue, kTagFloat, kTagDate,
    kTagString, kTagWideString, kTagArray1, kTagArray2
};

static_assert(std::endian::native == std::endian::little,
              "the wire is little-endian; floats and wide text are copied as they lie in memory");

[[noreturn]] void Malformed(const std::string& what) {
    throw EWireFormatError("Malformed data on the connection: " + what);
}

}  // namespace

// ---- writer ------------------------------------------------------------------------------------

void TWireWriter::Unsigned(uint64_t value) {
    // Little-endian base-128: seven bits per byte, high bit set while more bytes follow. For
    // example, 300 is written as 0xAC 0x02, and any value below 128 takes a single byte.
    while (value >= 0x80) {
        Byte(uint8_t(value) | 0x80);
        value >>= 7;
    }
    Byte(uint8_t(value));
}

void TWireWriter::Signed(int64_t value) {
    // Zigzag: small magnitudes of either sign take few bytes.
    Unsigned((uint64_t(value) << 1) ^ uint64_t(value >> 63));
}

void TWireWriter::Text(std::string_view bytes) {
    Unsigned(bytes.size());
    Raw(bytes.data(), bytes.size());
}

void TWireWriter::Value(const Variant& value) { Value(value, 0); }

void TWireWriter::Value(const Variant& value, int depth) {
    switch (value.Kind()) {
        case VarKind::Empty: Byte(kTagEmpty); return;
        case VarKind::Null: Byte(kTagNull); return;
        case VarKind::Integer:
            Byte(kTagInteger);
            Signed(value.AsInt64());
            return;
        // True and false are sent as separate tags with no payload, so a boolean always costs
        // exactly one byte.
        case VarKind::Boolean: Byte(value.AsBoolean() ? kTagTrue : kTagFalse); return;
        case VarKind::Float:
        case VarKind::Date: {
            // Float and Date share the same 8-byte payload and differ only by their tag, which the
            // reader uses to restore the kind.
            Byte(value.Kind() == VarKind::Float ? kTagFloat : kTagDate);
            const double number = value.AsFloat();
            Raw(&number, sizeof number);
            return;
        }
        case VarKind::String:
            Byte(kTagString);
            Text(value.NarrowRef());
            return;
        case VarKind::WideString: {
            const std::u16string& wide = value.WideRef();
            Byte(kTagWideString);
            // The length is counted in UTF-16 code units, not bytes; the reader multiplies it by
            // two.
            Unsigned(wide.size());
            Raw(wide.data(), wide.size() * sizeof(char16_t));
            return;
        }
        case VarKind::Array: Array(value, depth); return;
        case VarKind::Dispatch: break;
    }
    // Only Dispatch reaches this point, because every other kind returns inside the switch.
    throw EWireFormatError("A variant of type " + value.TypeName() +
                           " cannot be sent over the connection");
}

void TWireWriter::Array(const Variant& value, int depth) {
    if (depth >= kMaxWireNesting)
        throw EWireFormatError("Variant arrays nested deeper than " + std::to_string(kMaxWireNesting) +
                               " levels cannot be sent over the connection");
    const int dimensions = value.DimCount();
    Byte(dimensions == 1 ? kTagArray1 : kTagArray2);
    for (int dim = 1; dim <= dimensions; ++dim) {
        Signed(value.LowBound(dim));
        // A count is sent instead of the high bound, so an empty dimension (high below low, for
        // example 0..-1) is sent as a count of 0 whatever its bounds.
        Unsigned(uint64_t(VarArrayBound{value.LowBound(dim), value.HighBound(dim)}.Count()));
    }
    // Nested arrays recurse with depth + 1, so the limit counts array levels, not scalar elements.
    for (const Variant& element : value.Elements()) Value(element, depth + 1);
}

std::string EncodeVariant(const Variant& value) {
    std::string bytes;
    TWireWriter(bytes).Value(value);
    return bytes;
}

// ---- reader ------------------------------------------------------------------------------------

std::string_view TWireReader::Take(size_t count) {
    // The check is made before any bytes are consumed, so a truncated message raises without
    // moving offset_.
    if (count > Remaining()) Malformed("a value runs past the end of its message");
    std::string_view bytes = bytes_.substr(offset_, count);
    offset_ += count;
    return bytes;
}

uint8_t TWireReader::Byte() { return uint8_t(Take(1)[0]); }

uint64_t TWireReader::Unsigned() {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const uint8_t byte = Byte();
        // At shift 63 only bit 0 still fits into 64 bits; a byte above 1 would either carry higher
        // bits or ask for an 11th byte.
        if (shift == 63 && byte > 1) break;  // more than 64 bits
        value |= uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return value;
    }
    Malformed("a number does not fit in 64 bits");
}

int64_t TWireReader::Signed() {
    const uint64_t zigzag = Unsigned();
    // This reverses the writer's zigzag step: 3 gives 1 ^ -1 = -2, and 4 gives 2 ^ 0 = 2.
    return int64_t(zigzag >> 1) ^ -int64_t(zigzag & 1);
}

std::string_view TWireReader::Text() { return Take(Unsigned()); }

void TWireReader::ExpectEnd() const {
    if (Remaining() != 0) Malformed(std::to_string(Remaining()) + " bytes follow the end of a message");
}

void TWireReader::Claim(uint64_t count) {
    // The count is checked before it is subtracted, so valuesLeft_ never wraps; the message names
    // the overall limit, not what remains.
    if (count > valuesLeft_) Malformed("more than " + std::to_string(kMaxWireValues) + " values in one message");
    valuesLeft_ -= count;
}

Variant TWireReader::Value() {
    // Only the top-level value is charged here; elements nested in arrays are charged in bulk by
    // Array.
    Claim(1);
    return Value(0);
}

Variant TWireReader::Value(int depth) {
    const uint8_t tag = Byte();
    switch (tag) {
        case kTagEmpty: return Variant();
        case kTagNull: return Variant::Null();
        case kTagInteger: return Variant(Signed());
        case kTagFalse: return Variant(false);
        case kTagTrue: return Variant(true);
        case kTagFloat:
        case kTagDate: {
            double number;
            std::memcpy(&number, Take(sizeof number).data(), sizeof number);
            return tag == kTagFloat ? Variant(number) : Variant::FromDate(number);
        }
        case kTagString: return Variant(std::string(Text()));
        case kTagWideString: {
            const uint64_t length = Unsigned();
            // Dividing Remaining() instead of multiplying the length avoids overflow for huge
            // lengths, and nothing is allocated for text the message cannot hold.
            if (length > Remaining() / sizeof(char16_t)) Malformed("a wide text runs past the end of its message");
            std::u16string wide(size_t(length), u'\0');
            std::memcpy(wide.data(), Take(wide.size() * sizeof(char16_t)).data(), wide.size() * sizeof(char16_t));
            return Variant(std::move(wide));
        }
        case kTagArray1:
        case kTagArray2: return Array(tag == kTagArray1 ? 1 : 2, depth);
        default: Malformed("unknown value kind " + std::to_string(tag));
    }
}

VarArrayBound TWireReader::Bound() {
    const int64_t low = Signed();
    const uint64_t count = Unsigned();
    // Values are checked as 64-bit numbers before narrowing to int. Example: low -5 with count 3
    // gives high -3, and low INT_MAX with count 2 is refused.
    if (low < INT_MIN || low > INT_MAX || count > uint64_t(INT_MAX)) Malformed("array bounds out of range");
    // A count of 0 gives high = low - 1, which VarArrayBound::Count reads as empty.
    const int64_t high = low + int64_t(count) - 1;
    if (high < INT_MIN || high > INT_MAX) Malformed("array bounds out of range");
    return {int(low), int(high)};
}

Variant TWireReader::Array(int dimensions, int depth) {
    if (depth >= kMaxWireNesting) Malformed("arrays nested deeper than " + std::to_string(kMaxWireNesting) + " levels");
    std::vector<VarArrayBound> bounds;
    uint64_t count = 1;
    for (int dim = 0; dim < dimensions; ++dim) {
        bounds.push_back(Bound());
        count *= uint64_t(bounds.back().Count());  // each count < 2^31: no overflow
    }
    // Every element takes at least one byte: a count the input cannot hold is refused before
    // anything is allocated for it. Arrays nested in arrays each allocate their elements before
    // reading them, so the elements are counted here, when they are allocated.
    if (count > Remaining()) Malformed("an array claims more elements than its message holds");
    // Elements are charged here, before MakeArray allocates them, which is why Value(depth + 1)
    // below does not call Claim.
    Claim(count);
    Variant array = Variant::MakeArray(bounds);
    // Built by appending: constructing each element in place costs less than assigning it.
    std::vector<Variant>& elements = array.Elements();
    // Discards the placeholder elements from MakeArray so that each decoded value is appended in
    // storage order, first index varying fastest.
    elements.clear();
    for (uint64_t i = 0; i < count; ++i) elements.push_back(Value(depth + 1));
    return array;
}

Variant DecodeVariant(std::string_view bytes) {
    TWireReader reader(bytes);
    Variant value = reader.Value();
    reader.ExpectEnd();
    return value;
}

}  // namespace krv
