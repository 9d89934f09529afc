// What was made from a file (a parsed document) kept for as long as the file is unchanged, so that
// a file read again and again is parsed only once, while a reader never sees a stale copy.
//
// A file counts as unchanged while its device, inode, size, modification and change times are
// those it had when it was read. Time stamps are coarse (a clock tick, or two seconds on some
// file systems), so a file written within that slack of being read could change again without
// its stamp changing: such a copy is checked against the file's bytes on each use until the file
// is old enough for its stamp to be trusted. Replacing, rewriting, touching or deleting the file
// is therefore always seen by the next use.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace krv {

struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of a regular file (symbolic links followed); nullopt for a missing file or a folder.
std::optional<FileStamp> StampOfFile(const std::string& path);
// The whole file in one read; nullopt when it is no regular file or cannot be read.
std::optional<std::string> ReadFileInOneGo(const std::string& path);

// The untyped core of TFileCache: one lock around a small table of files.
class FileCacheCore {
public:
    using Maker = std::function<std::shared_ptr<const void>(const std::string& bytes)>;

    explicit FileCacheCore(size_t capacity) : capacity_(capacity) {}
    // What `make` made of the file's bytes for this `variant` (anything else the result depends
    // on, such as a code page), made again only when the file changed; nullptr when there is no
    // readable file at the path.
    std::shared_ptr<const void> Get(const std::string& path, const std::string& variant, const Maker& make);
    // Forgets every file (the next use reads it again).
    void Clear();

private:
    struct Entry {
        FileStamp stamp;
        std::string bytesWhileRecent;  // kept only while the stamp cannot be trusted yet
        bool recent = false;
        std::shared_ptr<const void> value;
        uint64_t lastUse = 0;
    };
    Entry& Store(const std::string& key);

    std::mutex mutex_;
    size_t capacity_;
    uint64_t uses_ = 0;
    std::unordered_map<std::string, Entry> entries_;
};

// Typed face of the core: T is what a file's bytes are made into.
template <class T>
class TFileCache {
public:
    explicit TFileCache(size_t capacity) : core_(capacity) {}

    std::shared_ptr<const T> Get(const std::string& path, const std::string& variant,
                                 const std::function<std::shared_ptr<const T>(const std::string&)>& make) {
        return std::static_pointer_cast<const T>(core_.Get(path, variant, make));
    }
    void Clear() { core_.Clear(); }

private:
    FileCacheCore core_;
};

}  // namespace krv
