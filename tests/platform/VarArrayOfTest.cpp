#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/Variant.h"

namespace krv {
namespace {

// Building an array moves what the caller hands over and copies only what it keeps.
TEST(VarArrayOfTest, TemporariesAreMovedNamedValuesCopied) {
    Variant inner = VarArrayOf({1, 2, 3});
    const Variant* innerElements = inner.Elements().data();
    std::string longText(200, 'x');
    const char* textBytes = longText.data();
    const Variant kept = VarArrayOf({"kept"});
    Variant named = "named";

    Variant array = VarArrayOf({std::move(inner), Variant(std::move(longText)), kept, named, 4, "five", {},
                                VarArrayOf({VarArrayOf({6})})});

    ASSERT_EQ(VarArrayLowBound(array, 1), 0);
    ASSERT_EQ(VarArrayHighBound(array, 1), 7);
    EXPECT_EQ(array[0].Elements().data(), innerElements);  // the same storage, not a copy
    EXPECT_EQ(array[1].NarrowRef().data(), textBytes);
    EXPECT_EQ(array[2], kept);
    EXPECT_EQ(array[3], named);
    EXPECT_EQ(named.AsString(), "named");  // a named value is left as it was
    EXPECT_EQ(array[4], Variant(4));
    EXPECT_EQ(array[5], Variant("five"));
    EXPECT_TRUE(array[6].IsEmpty());
    EXPECT_EQ(array[7][0][0], Variant(6));
    EXPECT_EQ(VarArrayOf({}).ElementCount(), 0);
}

}  // namespace
}  // namespace krv
