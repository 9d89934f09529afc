// What the fuzz targets share: a scratch folder for the process, input bytes written to a file
// (for decoders that read files), and a reading of input bytes as small typed values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace krv::fuzz {

// Removed when the process ends.
inline const std::string& ScratchFolder() {
    struct Folder {
        std::string path;
        Folder() {
            char pattern[] = "/tmp/krvfuzzXXXXXX";
            path = mkdtemp(pattern) ? pattern : "/tmp";
            path += "/";
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

inline std::string WriteScratchFile(const std::string& relative, const std::string& bytes) {
    std::filesystem::path file = ScratchFolder() + relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return file.string();
}

// Takes values off the front of the input; what is left is the text under test.
class InputReader {
public:
    InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return size_ ? (--size_, *data_++) : 0; }
    int32_t Int() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return int32_t(v);
    }
    // Up to the next NUL byte (or the end), so one input can carry several texts.
    std::string Text() {
        std::string out;
        while (size_ && *data_ != 0) out += char(Byte());
        Byte();
        return out;
    }
    std::string Rest() {
        std::string out(reinterpret_cast<const char*>(data_), size_);
        data_ += size_;
        size_ = 0;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

}  // namespace krv::fuzz
