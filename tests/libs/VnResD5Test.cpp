// The bitmap library as its users load it: by name, with its two exports.
#include <gtest/gtest.h>

#include "libs/interfaces/VnResD5.h"
#include "platform/DynLib.h"
#include "platform/Graphics.h"

namespace krv {
namespace {

// Each test starts from a library loaded by name with both exports resolved; the ASSERTs here end
// the test on a failed load or a missing export, so the test bodies call maxId_ and loadBmp_
// without checking them.
class VnResD5Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library_.Load("VnResD5.dll")) << library_.Error();
        maxId_ = library_.FindAs<GetMaxBmpIDProc>("GetMaxBmpID");
        loadBmp_ = library_.FindAs<LoadBmpProc>("LoadBmp");
        ASSERT_TRUE(maxId_ && loadBmp_);
    }
    TDynLib library_;
    GetMaxBmpIDProc* maxId_ = nullptr;
    LoadBmpProc* loadBmp_ = nullptr;
};

TEST_F(VnResD5Test, EveryNumberUpToTheHighestIsASquareStrip) {
    const int maxId = maxId_();
    // The next test loads picture 47, so the library must number at least that many.
    ASSERT_GE(maxId, 47);
    for (int number = 1; number <= maxId; ++number) {
        TBitmap bitmap;
        ASSERT_TRUE(loadBmp_(&bitmap, number)) << number;
        // Height is asserted positive before the remainder below, since a zero height would make
        // the modulo undefined.
        ASSERT_GT(bitmap.Height(), 0) << number;
        // A strip of square images: for example 32 wide by 16 high is two images.
        EXPECT_EQ(bitmap.Width() % bitmap.Height(), 0) << number;
        // The bottom-left pixel is the background, which buttons take as transparent.
        EXPECT_EQ(bitmap.TransparentColor(), bitmap.Pixel(0, 0)) << number;
    }
}

TEST_F(VnResD5Test, ThePicturesTheModuleUsesDifferAndClearListHasTwoImages) {
    TBitmap lookup, date, notify, deleteRow, clearList;
    ASSERT_TRUE(loadBmp_(&lookup, 8) && loadBmp_(&date, 9) && loadBmp_(&notify, 39) &&
                loadBmp_(&deleteRow, 47) && loadBmp_(&clearList, 4));
    // Lookup is a single square image, while clear-list is a strip of two squares.
    EXPECT_EQ(lookup.Width(), lookup.Height());
    EXPECT_EQ(clearList.Width(), 2 * clearList.Height());
    // Only neighbouring pairs are compared: 8 with 9, 9 with 39, 39 with 47.
    EXPECT_FALSE(lookup.SamePixels(date));
    EXPECT_FALSE(date.SamePixels(notify));
    EXPECT_FALSE(notify.SamePixels(deleteRow));
}

TEST_F(VnResD5Test, UnknownNumbersAndNoBitmapAreRefused) {
    // A 3 by 3 bitmap, so a refused call that resized it would show up in its width.
    TBitmap bitmap(3, 3);
    // Zero, a negative number, one past the highest and one far past it are all outside 1 to
    // maxId.
    for (int number : {0, -1, maxId_() + 1, 100000}) {
        EXPECT_FALSE(loadBmp_(&bitmap, number)) << number;
        EXPECT_EQ(bitmap.Width(), 3) << "left untouched";
    }
    // A valid number with no bitmap to fill is still refused.
    EXPECT_FALSE(loadBmp_(nullptr, 8));
}

}  // namespace
}  // namespace krv
