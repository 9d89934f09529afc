/*
 * Reads regular files together with a stamp taken from the same open descriptor, and caches what a
 * maker builds from those bytes under a key of variant and path. Get returns the stored value only
 * when the path's current stamp equals the stored one and that stamp was old enough to trust when
 * read. Otherwise it reads the file again and calls the maker. For an entry whose stamp was
 * recent, it reuses the stored value when the stamp and the saved bytes both match. All table
 * access runs under one mutex, and Store makes room by evicting the least recently used entry.
 */
#include "platform/FileCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace krv {
namespace {

// File time stamps may lag the clock by a tick and are rounded to two seconds on some file
// systems; a file stamped later than this before it was read may still change unseen.
constexpr int64_t kStampSlackNs = 3'000'000'000;

int64_t Nanoseconds(const timespec& ts) { return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec; }

int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return Nanoseconds(ts);
}

std::optional<FileStamp> StampOf(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
                     Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

// Takes the later of the modification and change times. Read at 10.0 s: a stamp of 7.5 s is recent
// (7.5 >= 7.0), while one of 6.9 s is trusted from then on.
bool IsRecent(const FileStamp& stamp, int64_t readNs) {
    return std::max(stamp.modifiedNs, stamp.changedNs) >= readNs - kStampSlackNs;
}

class FileDescriptor {
public:
    explicit FileDescriptor(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// The bytes and the stamp of one opened file, so that both describe the same file even when it
// is replaced meanwhile.
struct FileRead {
    FileStamp stamp;
    std::string bytes;
};

// The stamp comes from fstat on the descriptor that is then read, not from the path. Replacing the
// file between stat and read therefore cannot pair one file's stamp with another file's bytes.
std::optional<FileRead> ReadWithStamp(const std::string& path) {
    FileDescriptor file(path);
    struct stat st {};
    if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0) return std::nullopt;
    std::optional<FileStamp> stamp = StampOf(st);
    if (!stamp) return std::nullopt;
    FileRead read{*stamp, {}};
    // Sized from the stamp; a file that grows meanwhile is read to its end all the same.
    read.bytes.resize(size_t(st.st_size) + 1);
    size_t filled = 0;
    for (;;) {
        // The one byte beyond st_size lets a file of the stamped size fill the buffer without
        // reaching its end, so the next read returns 0. A file that grew keeps reading into a
        // buffer that doubles each time it fills.
        if (filled == read.bytes.size()) read.bytes.resize(read.bytes.size() * 2);
        ssize_t n = ::read(file.Get(), read.bytes.data() + filled, read.bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        filled += size_t(n);
    }
    read.bytes.resize(filled);
    return read;
}

}  // namespace

std::optional<FileStamp> StampOfFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return StampOf(st);
}

std::optional<std::string> ReadFileInOneGo(const std::string& path) {
    std::optional<FileRead> read = ReadWithStamp(path);
    if (!read) return std::nullopt;
    return std::move(read->bytes);
}

std::shared_ptr<const void> FileCacheCore::Get(const std::string& path, const std::string& variant,
                                               const Maker& make) {
    // The NUL separates the variant from the path, so two different pairs cannot run together into
    // the same key as long as no variant contains a NUL.
    const std::string key = variant + '\0' + path;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = entries_.find(key);
    // The stamp is taken on every call. A missing file or a folder skips the hit path, and its old
    // entry is dropped below.
    std::optional<FileStamp> stamp = StampOfFile(path);
    if (found != entries_.end() && stamp && found->second.stamp == *stamp && !found->second.recent) {
        found->second.lastUse = ++uses_;
        return found->second.value;
    }
    // The clock is read before the file, so a write that happens during the read still falls
    // within the slack and leaves the entry recent.
    const int64_t readNs = NowNs();
    std::optional<FileRead> read = stamp ? ReadWithStamp(path) : std::nullopt;
    if (!read) {
        if (found != entries_.end()) entries_.erase(found);
        return nullptr;
    }
    // A recent entry whose stamp and bytes are both unchanged keeps its value, and make is not
    // called again.
    const bool unchanged = found != entries_.end() && found->second.recent &&
                           found->second.stamp == read->stamp && found->second.bytesWhileRecent == read->bytes;
    std::shared_ptr<const void> value = unchanged ? found->second.value : make(read->bytes);
    // Store runs only when no entry exists for the key. Its eviction therefore never removes an
    // entry that this call is about to update.
    Entry& entry = found != entries_.end() ? found->second : Store(key);
    entry.stamp = read->stamp;
    entry.value = value;
    entry.recent = IsRecent(read->stamp, readNs);
    // The bytes are kept only while the entry is recent; a trusted entry stores an empty string.
    entry.bytesWhileRecent = entry.recent ? std::move(read->bytes) : std::string();
    entry.lastUse = ++uses_;
    return value;
}

FileCacheCore::Entry& FileCacheCore::Store(const std::string& key) {
    // The emptiness check keeps min_element off an empty table. With a capacity of 0 the table
    // still ends up holding exactly one entry. The oldest entry is found by a linear scan over
    // lastUse.
    if (entries_.size() >= capacity_ && !entries_.empty()) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        entries_.erase(oldest);
    }
    return entries_[key];
}

void FileCacheCore::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

}  // namespace krv
