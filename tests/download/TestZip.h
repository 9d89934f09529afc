// Zip archives written byte by byte, so that tests can make the entries no packer would: names
// that climb out of the folder, links, and damaged data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace krv::test {

// A name ending in "/" makes a directory entry; unixMode holds file type and permission bits as in
// st_mode, and for a link entry (mode 0120777) data holds the link target.
struct ZipEntry {
    std::string name;
    std::string data;
    uint32_t unixMode = 0100644;  // 0: no Unix attributes recorded
};

// Bitwise CRC-32 as zip uses it, one byte at a time without a table; 0u - (crc & 1u) is all ones
// only when the low bit is set, so the polynomial is XORed in only then.
inline uint32_t Crc32(const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Stored (uncompressed) entries with a central directory.
inline std::string MakeZip(const std::vector<ZipEntry>& entries) {
    std::string out, central;
    auto put = [](std::string& s, uint32_t value, int bytes) {
        // Writes the value low byte first, the little-endian order zip requires.
        for (int i = 0; i < bytes; ++i) s += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    for (const ZipEntry& entry : entries) {
        // The offset is taken before the local header is written so that the central record can
        // point at it.
        const auto offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = Crc32(entry.data);
        const auto size = static_cast<uint32_t>(entry.data.size());
        const auto nameSize = static_cast<uint32_t>(entry.name.size());
        // The local file header: signature, version needed 20, no flags, method 0 (stored), time
        // and date, then CRC and two equal sizes, since stored data is not compressed.
        put(out, 0x04034b50, 4), put(out, 20, 2), put(out, 0, 2), put(out, 0, 2), put(out, 0, 2);
        put(out, 0x21, 2), put(out, crc, 4), put(out, size, 4), put(out, size, 4);
        put(out, nameSize, 2), put(out, 0, 2);
        out += entry.name + entry.data;
        put(central, 0x02014b50, 4), put(central, entry.unixMode ? (3 << 8) | 20 : 20, 2), put(central, 20, 2);
        put(central, 0, 2), put(central, 0, 2), put(central, 0, 2), put(central, 0x21, 2);
        put(central, crc, 4), put(central, size, 4), put(central, size, 4), put(central, nameSize, 2);
        put(central, 0, 2), put(central, 0, 2), put(central, 0, 2), put(central, 0, 2);
        put(central, entry.unixMode << 16, 4), put(central, offset, 4);
        central += entry.name;
    }
    const auto centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    const auto count = static_cast<uint32_t>(entries.size());
    // The end-of-central-directory record; counts are 16-bit and offsets 32-bit, with no zip64
    // form.
    put(out, 0x06054b50, 4), put(out, 0, 2), put(out, 0, 2), put(out, count, 2), put(out, count, 2);
    put(out, static_cast<uint32_t>(central.size()), 4), put(out, centralOffset, 4), put(out, 0, 2);
    return out;
}

}  // namespace krv::test
