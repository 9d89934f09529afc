/*
 * Exposes the picture library through two C entries: the highest picture number, and copying a
 * numbered picture into a caller's bitmap pixel by pixel, with each packed colour turned into the
 * platform colour.
 */
#include "libs/interfaces/VnResD5.h"

#include "libs/VnResD5/VnResPictures.h"
#include "platform/Graphics.h"

namespace {

// Unpacks 0xRRGGBB, each cast keeping the low byte: 0x336699 gives red 0x33, green 0x66, blue
// 0x99.
krv::TColor ToColor(uint32_t rgb) {
    return krv::RGB(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int GetMaxBmpID() { return vnres::kMaxPictureNumber; }

__attribute__((visibility("default"))) bool LoadBmp(krv::TBitmap* bitmap, int number) {
    if (!bitmap) return false;
    vnres::Picture picture = vnres::MakePicture(number);
    // No pixels means no such picture, and the bitmap is left untouched.
    if (picture.pixels.empty()) return false;
    bitmap->SetSize(picture.width, picture.height);
    // Pixels are row-major, so (x, y) sits at y * width + x.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            bitmap->SetPixel(x, y, ToColor(picture.pixels[static_cast<size_t>(y) * picture.width + x]));
    return true;
}

}
