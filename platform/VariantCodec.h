// The compact binary form of Variants that travels between the module and its application server
// (and carries provider data). Every value starts with a kind byte; integers are zigzag varints,
// floats and dates 8 little-endian bytes, texts a length and their bytes (wide text as UTF-16LE),
// arrays their dimensions (low bound, count) and then their elements in storage order.
//
// The reader takes bytes from outside: whatever it is given, it either yields a value or raises
// EWireFormatError; it never allocates for elements the input could not hold, never for more
// than kMaxWireValues values in one message, and never recurses deeper than kMaxWireNesting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/SysUtils.h"
#include "platform/Variant.h"

namespace krv {

KRV_DECLARE_EXCEPTION(EWireFormatError, Exception);

// Arrays within arrays deeper than this are refused both ways, so a peer never sends what the
// other side rejects and a hostile input cannot exhaust the stack.
inline constexpr int kMaxWireNesting = 64;
// Each value costs a Variant in memory (about a hundred bytes) however few bytes it takes on the
// wire, so the number of values in one message is bounded apart from its size.
inline constexpr uint64_t kMaxWireValues = uint64_t(1) << 20;

// Appends to a byte buffer.
class TWireWriter {
public:
    explicit TWireWriter(std::string& out) : out_(out) {}
    void Byte(uint8_t value) { out_.push_back(char(value)); }
    void Unsigned(uint64_t value);
    void Signed(int64_t value);
    void Text(std::string_view bytes);
    // Raises EWireFormatError for a dispatch object (it cannot leave its process) and for arrays
    // nested too deep.
    void Value(const Variant& value);

private:
    void Value(const Variant& value, int depth);
    void Array(const Variant& value, int depth);
    void Raw(const void* data, size_t size) { out_.append(static_cast<const char*>(data), size); }
    std::string& out_;
};

// Reads from a byte range that it does not own.
class TWireReader {
public:
    explicit TWireReader(std::string_view bytes) : bytes_(bytes) {}
    uint8_t Byte();
    uint64_t Unsigned();
    int64_t Signed();
    std::string_view Text();
    // One value, counted against the message's kMaxWireValues.
    Variant Value();
    size_t Offset() const { return offset_; }
    size_t Remaining() const { return bytes_.size() - offset_; }
    // Raises when bytes are left over: a message is read whole or not at all.
    void ExpectEnd() const;

private:
    Variant Value(int depth);
    Variant Array(int dimensions, int depth);
    VarArrayBound Bound();
    std::string_view Take(size_t count);
    // Counts values about to be allocated against what the message may still hold.
    void Claim(uint64_t count);
    std::string_view bytes_;
    size_t offset_ = 0;
    uint64_t valuesLeft_ = kMaxWireValues;
};

// Whole values, for callers that need no framing of their own.
std::string EncodeVariant(const Variant& value);
Variant DecodeVariant(std::string_view bytes);

}  // namespace krv
