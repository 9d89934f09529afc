// The wire decoders take bytes from outside: every malformed input is refused with
// EWireFormatError, without allocating for sizes the input cannot hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/Dispatch.h"

#include "platform/VariantCodec.h"
#include "platform/WireFrame.h"

namespace krv {
namespace {

// Builds bytes from integers, keeping zero bytes where a string literal would end.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out.push_back(char(b));
    return out;
}

// Arrays nested `depth` deep around an empty value.
Variant Nested(int depth) {
    Variant value;
    // Each pass wraps the previous value in a one-element array, so Nested(2) is [[empty]].
    for (int i = 0; i < depth; ++i) value = VarArrayOf({value});
    return value;
}

struct MalformedCase {
    const char* name;
    std::string bytes;
};
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MalformedValue : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedValue, IsRefused) {
    // Only EWireFormatError passes; another exception type or a successful decode fails the case.
    EXPECT_THROW(DecodeVariant(GetParam().bytes), EWireFormatError);
}

// NestedTooDeep begins with the same two bytes ArrayHeader writes, followed by an encoded
// Nested(kMaxWireNesting), the deepest value the encoder accepts.
INSTANTIATE_TEST_SUITE_P(
    Wire, MalformedValue,
    ::testing::Values(
        MalformedCase{"Nothing", ""},
        MalformedCase{"UnknownKind", Bytes({0x7F})},
        MalformedCase{"TruncatedFloat", Bytes({5, 0, 0, 0})},
        MalformedCase{"TextLongerThanMessage", Bytes({7, 10, 'a', 'b'})},
        MalformedCase{"WideTextOddBytes", Bytes({8, 2, 'a', 0, 'b'})},
        MalformedCase{"VarintBeyond64Bits", Bytes({2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
        MalformedCase{"UnendedVarint", Bytes({2, 0x80, 0x80})},
        // 2^31-1 elements announced in a few bytes: refused before any allocation.
        MalformedCase{"AbsurdElementCount", Bytes({9, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0})},
        MalformedCase{"AbsurdTwoDimensionalCount", Bytes({10, 0, 0xFF, 0xFF, 0x03, 0, 0xFF, 0xFF, 0x03, 0})},
        MalformedCase{"CountBeyondInt", Bytes({9, 0, 0x80, 0x80, 0x80, 0x80, 0x08})},
        MalformedCase{"HighBoundOverflow", Bytes({9, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 2, 0, 0})},  // low 2^31-1, 2 elements
        MalformedCase{"EmptyArrayBelowIntMin", Bytes({9, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0})},    // low -2^31, none
        MalformedCase{"MissingElements", Bytes({9, 0, 3, 0, 0})},
        MalformedCase{"TrailingBytes", Bytes({0, 0})},
        MalformedCase{"NestedTooDeep", Bytes({9, 0, 1}) + EncodeVariant(Nested(kMaxWireNesting))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WireCodec, NestingUpToTheLimitTravelsAndBeyondIsRefusedBeforeSending) {
    const Variant deepest = Nested(kMaxWireNesting);
    // The deepest allowed value must decode back unchanged, while one level more is refused by the
    // encoder itself, so it never reaches the wire.
    EXPECT_EQ(DecodeVariant(EncodeVariant(deepest)), deepest);
    EXPECT_THROW(EncodeVariant(Nested(kMaxWireNesting + 1)), EWireFormatError);
}

// An array header claiming `count` elements, low bound 0.
std::string ArrayHeader(uint64_t count) {
    // The count goes through TWireWriter::Unsigned, so the claim is encoded just as the writer
    // encodes counts.
    std::string bytes = Bytes({9, 0});
    TWireWriter(bytes).Unsigned(count);
    return bytes;
}

TEST(WireCodec, ValuesBeyondTheMessageBudgetAreRefusedBeforeTheyAreAllocated) {
    // The array counts as one value, each empty element (one byte) as one more.
    EXPECT_THROW(DecodeVariant(ArrayHeader(kMaxWireValues) + std::string(kMaxWireValues, '\0')), EWireFormatError);

    // Arrays nested in arrays, each claiming as many elements as the bytes could hold: the claims
    // add up before any of them is read, so the allocations stop at the budget.
    constexpr uint64_t kClaim = kMaxWireValues / 5;
    // Ten claims of a fifth of the budget each add up to about twice kMaxWireValues, so the
    // decoder must stop on the sum of the claims, not on allocating any single one.
    std::string nested;
    for (int level = 0; level < 10; ++level) nested += ArrayHeader(kClaim);
    nested += std::string(kClaim + 1, '\0');
    try {
        DecodeVariant(nested);
        FAIL() << "decoded";
    } catch (const EWireFormatError& error) {
        // The message is checked too, so a refusal for another reason, such as running out of
        // bytes, would not pass.
        EXPECT_NE(error.Message().find("values in one message"), std::string::npos) << error.Message();
    }
}

TEST(WireCodec, ExtremesKeepTheirValue) {
    // Both the kind and the re-encoded bytes must match; comparing bytes, not values, matters for
    // cases such as -0.0, which equals 0.0 as a double.
    for (const Variant& value : {Variant(INT64_MIN), Variant(INT64_MAX), Variant(int64_t(-1)), Variant(-0.0),
                                 Variant(1e308), Variant::FromDate(-693593.5)}) {
        const Variant back = DecodeVariant(EncodeVariant(value));
        EXPECT_EQ(back.Kind(), value.Kind());
        EXPECT_EQ(EncodeVariant(back), EncodeVariant(value));
    }
}

TEST(WireFrame, HeaderAboveTheLimitIsRefused) {
    // A length equal to the limit (16) is accepted and 17 is refused; the all-0xFF header is over
    // kDefaultMaxFrameBytes.
    EXPECT_EQ(FrameLength(Bytes({0x10, 0, 0, 0}), 16), 16u);
    EXPECT_THROW(FrameLength(Bytes({0x11, 0, 0, 0}), 16), EWireFormatError);
    EXPECT_THROW(FrameLength(Bytes({0xFF, 0xFF, 0xFF, 0xFF}), kDefaultMaxFrameBytes), EWireFormatError);
}

TEST(WireFrame, MalformedMessagesAreRefused) {
    // Request and reply decoders each get their own list, both starting with the empty payload;
    // each input is printed on failure so the one accepted shows in the log.
    for (const std::string& payload : {Bytes({}), Bytes({0}), Bytes({9, 0, 0}), Bytes({2, 1, 'x', 5}),
                                       Bytes({2, 1, 'x', 0, 0})}) {
        EXPECT_THROW(DecodeRequest(payload), EWireFormatError) << testing::PrintToString(payload);
    }
    for (const std::string& payload : {Bytes({}), Bytes({2, 0, 0}), Bytes({0, 0}), Bytes({1, 3, 'a'}),
                                       Bytes({0, 0, 1}), Bytes({0, 0, 0, 0})}) {
        EXPECT_THROW(DecodeReply(payload), EWireFormatError) << testing::PrintToString(payload);
    }
}

TEST(WireFrame, OnlyChangedArgumentsComeBack) {
    std::string frame;
    EncodeRequest(frame, WireOp::Invoke, "Work", {Variant(1), Variant("same"), VarArrayOf({1, 2})});
    // The header is skipped with kFrameHeaderBytes because DecodeRequest takes only the payload.
    WireRequest request = DecodeRequest(std::string_view(frame).substr(kFrameHeaderBytes));
    // Arguments 0 and 2 change (the latter in its second element) and 1 does not, so the reply
    // must list exactly indices 0 and 2 with their new values.
    request.args[0] = Variant(2);
    request.args[2][1] = Variant(3);
    std::string reply;
    EncodeReply(reply, request, Variant("done"));
    const WireReply decoded = DecodeReply(std::string_view(reply).substr(kFrameHeaderBytes));
    ASSERT_EQ(decoded.changedArgs.size(), 2u);
    EXPECT_EQ(decoded.changedArgs[0].first, 0u);
    EXPECT_EQ(decoded.changedArgs[0].second, Variant(2));
    EXPECT_EQ(decoded.changedArgs[1].first, 2u);
    EXPECT_EQ(decoded.changedArgs[1].second, VarArrayOf({1, 3}));
    EXPECT_EQ(decoded.result, Variant("done"));
}

TEST(WireFrame, AnErrorStillTravelsWhenAChangedArgumentCannot) {
    std::string frame;
    EncodeRequest(frame, WireOp::Invoke, "Work", {Variant(1)});
    WireRequest request = DecodeRequest(std::string_view(frame).substr(kFrameHeaderBytes));
    // A dispatch object replaces the argument; the error reply must still decode with failed set
    // and its text intact.
    request.args[0] = Variant(DispatchPtr(std::make_shared<DispatchObject>()));
    std::string reply;
    EncodeErrorReply(reply, &request, "failed");
    const WireReply decoded = DecodeReply(std::string_view(reply).substr(kFrameHeaderBytes));
    EXPECT_TRUE(decoded.failed);
    EXPECT_EQ(decoded.error, "failed");
}

}  // namespace
}  // namespace krv
