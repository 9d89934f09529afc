/*
 * Checks the Variant type and its free functions. Arrays carry their own low and high bound per
 * dimension, reject any index outside them and copy deeply, nested arrays included. Conversions to
 * text, integer, float, boolean and date follow fixed rounding and parsing rules and raise
 * EVariantTypeCastError when a value cannot convert. Date values outside the calendar raise in
 * every form. Late binding calls methods and properties of a DispatchObject by name, ignoring
 * case, passing arguments by reference and carrying errors back as exceptions.
 */
#include "platform/Variant.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/CodePage.h"
#include "platform/Dispatch.h"
#include "platform/SysUtils.h"

namespace krv {
namespace {

// VarArrayCreate takes one low/high pair per dimension. Here that is 1..3, so indexes 0 and 4
// fail, two indexes on one dimension fail, and dimension 2 does not exist.
TEST(VariantArray, OwnBoundsPerDimensionAndCheckedAccess) {
    Variant options = VarArrayCreate(1, 3);
    EXPECT_EQ(VarArrayDimCount(options), 1);
    EXPECT_EQ(VarArrayLowBound(options, 1), 1);
    EXPECT_EQ(VarArrayHighBound(options, 1), 3);
    EXPECT_TRUE(options[1].IsEmpty());
    EXPECT_THROW(options[0], EVariantBadIndexError);
    EXPECT_THROW(options[4], EVariantBadIndexError);
    EXPECT_THROW(options.At(1, 1), EVariantBadIndexError);
    EXPECT_THROW(VarArrayLowBound(options, 2), EVariantBadIndexError);

    // Two pairs give rows 0..1 by columns 0..2; row 0 holds names and row 1 holds values.
    Variant grid = VarArrayCreate(0, 1, 0, 2);  // the shape of a names/values answer
    for (int col = 0; col <= 2; ++col) {
        grid.At(0, col) = "Sys00" + std::to_string(col);
        grid.At(1, col) = col * 10;
    }
    EXPECT_EQ(grid.DimCount(), 2);
    EXPECT_EQ(grid.HighBound(2), 2);
    EXPECT_EQ(grid.At(0, 2).AsString(), "Sys002");
    EXPECT_EQ(grid.At(1, 1).AsInteger(), 10);
    // A single index on a two-dimensional array is refused rather than returning a row.
    EXPECT_THROW(grid[0], EVariantBadIndexError);
    EXPECT_THROW(grid.At(2, 0), EVariantBadIndexError);
}

TEST(VariantArray, CopiesAreDeepAndNestedArraysToo) {
    Variant inner = VarArrayOf({"a", 1});
    Variant outer = VarArrayOf({inner, Variant::Null()});
    Variant copy = outer;
    // Writing through the copy must not reach outer, because both the outer and the nested array
    // were copied.
    copy[0][0] = "changed";
    copy[1] = 5;
    EXPECT_EQ(outer[0][0].AsString(), "a");
    EXPECT_TRUE(outer[1].IsNull());
    EXPECT_EQ(copy[0][0].AsString(), "changed");
    EXPECT_NE(copy, outer);
    copy = outer;
    EXPECT_EQ(copy, outer);

    // Assigning an element of an array to the array itself must not read freed memory.
    Variant self = VarArrayOf({VarArrayOf({1, 2}), 3});
    // self[0] lives in self's own storage, so the value has to be taken before self is replaced.
    // The result is the inner array {1, 2}.
    self = self[0];
    EXPECT_EQ(self.HighBound(1), 1);
    EXPECT_EQ(self[1].AsInteger(), 2);
    Variant moved = VarArrayOf({VarArrayOf({7}), 8});
    moved = std::move(moved[0]);
    EXPECT_EQ(moved[0].AsInteger(), 7);
}

TEST(VariantArray, RedimKeepsElementsInBothShapes) {
    Variant v = VarArrayOf({1, 2, 3});
    // The new high bound is 4: elements 0..2 keep 1, 2, 3 and elements 3..4 start empty.
    VarArrayRedim(v, 4);
    EXPECT_EQ(v.HighBound(1), 4);
    EXPECT_EQ(v[2].AsInteger(), 3);
    EXPECT_TRUE(v[4].IsEmpty());

    Variant grid = VarArrayCreate(0, 1, 0, 0);
    grid.At(0, 0) = "name";
    grid.At(1, 0) = "value";
    // Redim grows the last dimension, so 0..1 by 0..0 becomes 0..1 by 0..1 and both existing cells
    // are kept.
    grid.Redim(1);
    EXPECT_EQ(grid.At(0, 0).AsString(), "name");
    EXPECT_EQ(grid.At(1, 0).AsString(), "value");
    EXPECT_TRUE(grid.At(1, 1).IsEmpty());

    Variant empty = VarArrayOf(std::vector<Variant>{});
    EXPECT_TRUE(VarIsArray(empty));
    EXPECT_FALSE(VarIsNonEmptyArray(empty));
    // An empty array is still an array; its high bound of -1 lies one below its low bound of 0.
    EXPECT_EQ(empty.HighBound(1), -1);
}

struct ConversionCase {
    Variant value;
    const char* text;
};

TEST(VariantConversion, ToTextAsTheGuiLibraryPrintsIt) {
    const ConversionCase cases[] = {
        {Variant(), ""},
        {Variant::Null(), ""},
        {Variant(42), "42"},
        {Variant(int64_t(12345678901234)), "12345678901234"},
        {Variant(true), "True"},
        {Variant(2.5), "2.5"},
        {Variant(1.0 / 3), "0.333333333333333"},
        {Variant::FromDate(EncodeDate(2024, 5, 13)), "2024/05/13"},
        {Variant(u"自动"), "自动"},
        {Variant("摊提"), "摊提"},
    };
    // The type name in the failure message tells which case went wrong.
    for (const auto& c : cases) EXPECT_EQ(VarToStr(c.value), c.text) << c.value.TypeName();
}

TEST(VariantConversion, NumbersBooleansAndDates) {
    EXPECT_EQ(Variant("  17 ").AsInteger(), 17);
    // Rounding goes half to even in both directions: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(Variant("2.5").AsInteger(), 2);  // half to even
    EXPECT_EQ(Variant(3.5).AsInteger(), 4);
    // True converts to -1, not 1.
    EXPECT_EQ(Variant(true).AsInteger(), -1);
    EXPECT_EQ(Variant().AsInteger(), 0);
    EXPECT_DOUBLE_EQ(Variant("-1.25").AsFloat(), -1.25);
    EXPECT_TRUE(Variant("true").AsBoolean());
    EXPECT_FALSE(Variant("0").AsBoolean());
    EXPECT_TRUE(Variant(u"TRUE").AsBoolean());
    EXPECT_DOUBLE_EQ(Variant("2024/05/13").AsDate(), EncodeDate(2024, 5, 13));
    EXPECT_EQ(Variant("摊提").AsWideString(), u"摊提");
}

TEST(VariantConversion, ImpossibleConversionsRaiseWithClearText) {
    try {
        Variant("abc").AsInteger();
        FAIL() << "no exception";
    } catch (const EVariantTypeCastError& e) {
        // The message names the source type and the target type.
        EXPECT_EQ(e.Message(), "Could not convert variant of type (String) into type (Int64)");
    }
    EXPECT_THROW(Variant::Null().AsInteger(), EVariantTypeCastError);
    EXPECT_THROW(Variant("yes").AsBoolean(), EVariantTypeCastError);
    EXPECT_THROW(VarArrayOf({1}).AsString(), EVariantTypeCastError);
    EXPECT_THROW(Variant("1e999").AsFloat(), EVariantTypeCastError);
    EXPECT_THROW(Variant(1).AsDispatch(), EVariantTypeCastError);
    // Indexing a value that is not an array raises the base EVariantError.
    EXPECT_THROW(Variant(1)[0], EVariantError);
}

// A date outside 0001-01-01 .. 9999-12-31 used to print as garbage ("-1557058390/12/26") or,
// past the 64-bit range, to convert a float out of range.
TEST(VariantConversion, DatesOutsideTheCalendarRaise) {
    // Text, wide text, a 64-bit integer, NaN and infinity are mixed here, each lying beyond one
    // end of the calendar.
    const Variant outside[] = {
        Variant("1e19"), Variant("1e12"), Variant(u"-1e300"), Variant("2958466"), Variant("-693594"),
        Variant(1e19), Variant(int64_t(1000000000000)), Variant(std::nan("")), Variant(HUGE_VAL),
    };
    for (const Variant& v : outside) {
        SCOPED_TRACE(v.TypeName() + std::string(" ") + (v.IsText() ? v.AsString() : FloatToStr(v.AsFloat())));
        EXPECT_THROW(v.AsDate(), EVariantTypeCastError);
        // Wrapping the float as a date must raise too, when it is printed or read back, so the
        // range check belongs to the date value and not only to text parsing.
        EXPECT_THROW(Variant::FromDate(v.AsFloat()).AsString(), EVariantTypeCastError);
        EXPECT_THROW(Variant::FromDate(v.AsFloat()).AsDate(), EVariantTypeCastError);
    }
    // The date helpers themselves raise EConvertError for values out of range or NaN.
    for (double date : {1e12, -1e19, std::nan("")}) {
        int y, m, d;
        EXPECT_THROW(DecodeDate(date, y, m, d), EConvertError);
        EXPECT_THROW(DayOfWeek(date), EConvertError);
        EXPECT_THROW(FormatDateTime("yyyy/mm/dd", date), EConvertError);
    }
    // The calendar's first and last days still convert.
    EXPECT_EQ(Variant("-693593").AsDate(), EncodeDate(1, 1, 1));
    // A half-day fraction prints a 12:00:00 time; a whole day prints the date alone.
    EXPECT_EQ(Variant::FromDate(2958465.5).AsString(), "9999/12/31 12:00:00");
    EXPECT_EQ(Variant::FromDate(EncodeDate(1, 1, 1)).AsString(), "0001/01/01");
}

TEST(VariantKinds, TypeCodesAndNilDispatch) {
    EXPECT_EQ(VarType(Variant()), varEmpty);
    EXPECT_EQ(VarType(Variant("x")), varString);
    EXPECT_EQ(VarType(Variant(u"x")), varOleStr);
    EXPECT_TRUE(VarType(VarArrayOf({1})) & varArray);
    auto object = std::make_shared<DispatchObject>();
    EXPECT_EQ(VarType(Variant(DispatchPtr(object))), varDispatch);
    // A null DispatchPtr yields an empty Variant, not one of type varDispatch.
    EXPECT_TRUE(Variant(DispatchPtr()).IsEmpty());
}

TEST(LateBinding, CallsByNameWithByReferenceArgumentsAndErrors) {
    auto counter = std::make_shared<DispatchObject>();
    // The method receives its arguments by reference, so writing args.at(0) changes the caller's
    // vector.
    counter->RegisterMethod("GetSysInfo", [](std::vector<Variant>& args) {
        args.at(0) = "company changed";
        return Variant(VarArrayOf({"Sys001"}));
    });
    counter->RegisterMethod("Fail", [](std::vector<Variant>&) -> Variant {
        throw EOleException("server refused");
    });
    int productId = 3;
    counter->RegisterProperty(
        "ProductID", [&] { return Variant(productId); },
        [&](const Variant& v) { productId = v.AsInteger(); });
    Variant object{DispatchPtr(counter)};

    std::vector<Variant> args{"01"};
    // Names are matched without regard to case, so "getsysinfo" finds "GetSysInfo".
    Variant answer = DispatchCall(object, "getsysinfo", args);
    EXPECT_EQ(args[0].AsString(), "company changed");
    EXPECT_EQ(answer[0].AsString(), "Sys001");

    DispatchSet(object, "productid", 7);
    EXPECT_EQ(DispatchGet(object, "PRODUCTID").AsInteger(), 7);
    // A property can also be read through DispatchCall with no arguments.
    EXPECT_EQ(DispatchCall(object, "ProductID").AsInteger(), 7);

    try {
        DispatchCall(object, "Fail");
        FAIL();
    } catch (const Exception& e) {
        // The method's own exception reaches the caller with its message unchanged.
        EXPECT_EQ(e.Message(), "server refused");
    }
    try {
        DispatchCall(object, "NoSuchMethod");
        FAIL();
    } catch (const EOleError& e) {
        EXPECT_EQ(e.Message(), "Method 'NoSuchMethod' not supported by automation object");
    }
    // Calling by name on a value that holds no dispatch object raises EOleError.
    EXPECT_THROW(DispatchCall(Variant(5), "Any"), EOleError);
}

}  // namespace
}  // namespace krv
