// The download library: the server is a folder, the archives are zip files (libzip).
#include "libs/interfaces/KRDownLoad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// GB (code page 936) lead bytes: a cut never separates one from its trail byte.
bool IsGbLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Copies as much of the text as fits in kKRDownLoadErrorSize - 1 bytes, then adds the terminator.
// A GB lead byte counts two bytes, so when only one byte of room is left and a lead byte is next,
// the cut stops before it.
void SetError(char* buffer, const std::string& text) {
    // A null buffer means the caller wants no text.
    if (!buffer) return;
    size_t length = 0;
    while (length < text.size()) {
        const size_t width = IsGbLeadByte(static_cast<unsigned char>(text[length])) ? 2 : 1;
        // Also stops at a lead byte that is the text's last byte, so the copy never reads past the
        // end of the text.
        if (length + width > kKRDownLoadErrorSize - 1 || length + width > text.size()) break;
        length += width;
    }
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

std::string SystemReason(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

// "YYYYMMDDhhmmss" in local time; false when the text is not exactly that.
bool ParseStamp(const char* stamp, time_t& when) {
    // Exactly 14 characters, every one a digit.
    if (!stamp || std::strlen(stamp) != 14) return false;
    int digits[14];
    for (int i = 0; i < 14; ++i) {
        if (stamp[i] < '0' || stamp[i] > '9') return false;
        digits[i] = stamp[i] - '0';
    }
    auto number = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) value = value * 10 + digits[i];
        return value;
    };
    std::tm local{};
    local.tm_year = number(0, 4) - 1900;
    local.tm_mon = number(4, 2) - 1;
    local.tm_mday = number(6, 2);
    local.tm_hour = number(8, 2);
    local.tm_min = number(10, 2);
    local.tm_sec = number(12, 2);
    // -1 lets mktime decide whether daylight saving applies at that moment.
    local.tm_isdst = -1;
    // Day 31 is accepted in any month, and mktime then rolls it over; for example, the 31st of a
    // 30-day month becomes the 1st of the next. Second 60 is allowed for a leap second.
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_mday > 31 || local.tm_hour > 23 ||
        local.tm_min > 59 || local.tm_sec > 60)
        return false;
    when = std::mktime(&local);
    return when != time_t(-1);
}

// Closes a descriptor on every path.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        // Interrupted writes are retried, and partial writes go on from where they stopped. A
        // write of 0 bytes counts as failure.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool CopyFile(const char* from, const char* to, uint32_t& copied, std::string& reason, int& error) {
    FileDescriptor in{::open(from, O_RDONLY | O_CLOEXEC)};
    // Each failure sets error from errno and builds reason in a comma expression, then returns
    // false.
    if (in.fd < 0) return error = errno, reason = SystemReason("Cannot open", from, error), false;
    // The destination is created with mode 0600 or truncated if it exists. A failed read or write
    // leaves it partly written.
    FileDescriptor out{::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (out.fd < 0) return error = errno, reason = SystemReason("Cannot write", to, error), false;
    std::vector<char> block(1 << 16);
    uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(in.fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return error = errno, reason = SystemReason("Cannot read", from, error), false;
        if (got == 0) break;
        if (!WriteAll(out.fd, block.data(), static_cast<size_t>(got)))
            return error = errno, reason = SystemReason("Cannot write", to, error), false;
        total += static_cast<uint64_t>(got);
    }
    // The data is flushed to disk before success is reported.
    if (::fsync(out.fd) != 0) return error = errno, reason = SystemReason("Cannot write", to, error), false;
    // Files of 4 GiB or more report UINT32_MAX as their size.
    copied = total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
    return true;
}

// ---- unpacking -------------------------------------------------------------------------------

struct ZipArchive {
    zip_t* handle = nullptr;
    ~ZipArchive() {
        // The archive is opened read-only, so discarding only closes it.
        if (handle) zip_discard(handle);
    }
};

struct Entry {
    zip_uint64_t index;
    std::string name;
    bool folder;
    mode_t mode;  // permission bits to give the file
};

// An entry name stays inside the target folder when it is relative and has no ".." component.
bool StaysInside(std::string_view name) {
    // Empty and absolute names are refused. Components are split at '/'; "a/../b" is refused,
    // while "a/..b" is accepted.
    if (name.empty() || name.front() == '/') return false;
    size_t start = 0;
    // The condition is <= so that the component after the last '/' is checked too. For "dir/" that
    // component is empty, which is harmless.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

// Reads and checks every entry first, so that a refused archive writes nothing.
bool ListEntries(zip_t* archive, std::vector<Entry>& entries, std::string& reason) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        // Names are taken raw, without any encoding conversion.
        const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        if (!name) return reason = std::string("Damaged archive: ") + zip_strerror(archive), false;
        if (!StaysInside(name)) return reason = std::string("Entry outside the target folder refused: ") + name, false;
        // StaysInside has already refused empty names, so the strlen(name) - 1 index is within the
        // name. A name ending in '/' is a folder, and 0644 is the default mode.
        Entry entry{index, name, name[std::strlen(name) - 1] == '/', 0644};
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            // For Unix entries, the mode is stored in the high 16 bits of the external attributes.
            const mode_t mode = attributes >> 16;
            const mode_t type = mode & S_IFMT;
            if (type == S_IFLNK) return reason = std::string("Link entry refused: ") + name, false;
            // An entry with no type bits is treated as a plain file.
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                return reason = std::string("Special file entry refused: ") + name, false;
            if (type == S_IFDIR) entry.folder = true;
            // Only the permission bits are kept, so set-id and sticky bits are dropped. When all
            // permission bits are zero, 0644 stays.
            if (mode & 0777) entry.mode = mode & 0777;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

// True when Path is Root or below it; a folder of the target that is a link to elsewhere fails.
bool IsBelow(const fs::path& path, const fs::path& root) {
    std::error_code failed;
    // canonical resolves every link and needs the path to exist, which is why callers create it
    // first.
    const fs::path real = fs::canonical(path, failed);
    if (failed) return false;
    // The comparison goes component by component, so "/a/bc" is not below "/a/b". root must
    // already be canonical, as Unpack makes it.
    return std::mismatch(root.begin(), root.end(), real.begin(), real.end()).first == root.end();
}

// True when a folder on the entry's way below Root is a link (to anywhere): what it points to is
// not ours to write into.
bool CrossesLink(const fs::path& root, const std::string& name) {
    fs::path at = root;
    // Only the entry's parent folders are walked. The file itself is replaced by rename, which
    // replaces a link rather than writing through it.
    for (const fs::path& part : fs::path(name).parent_path()) {
        at /= part;
        std::error_code failed;
        const fs::file_status status = fs::symlink_status(at, failed);
        if (fs::is_symlink(status)) return true;
        // The first missing folder ends the walk, because create_directories will make everything
        // below it as plain folders.
        if (failed || !fs::exists(status)) return false;  // made by us as a plain folder
    }
    return false;
}

bool ExtractFile(zip_t* archive, const Entry& entry, const fs::path& root, std::string& reason) {
    const fs::path target = root / entry.name;
    std::error_code failed;
    // Parents are created first, so IsBelow can resolve their real path afterwards.
    fs::create_directories(target.parent_path(), failed);
    if (failed) return reason = "Cannot create folder " + target.parent_path().string() + ": " + failed.message(), false;
    if (!IsBelow(target.parent_path(), root))
        return reason = "Entry outside the target folder refused: " + entry.name, false;

    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> in(zip_fopen_index(archive, entry.index, 0), zip_fclose);
    if (!in) return reason = "Cannot read " + entry.name + ": " + zip_strerror(archive), false;
    // The temporary file sits in the target's own folder, so the rename stays on one file system.
    // mkstemp rewrites the XXXXXX in place, which is why the string's own buffer is passed.
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    FileDescriptor out{::mkstemp(temporary.data())};
    if (out.fd < 0) return reason = SystemReason("Cannot write", temporary, errno), false;
    std::vector<char> block(1 << 16);
    bool written = true;
    for (;;) {
        const zip_int64_t got = zip_fread(in.get(), block.data(), block.size());
        if (got < 0) {
            reason = "Cannot read " + entry.name + ": " + zip_file_strerror(in.get());
            written = false;
            break;
        }
        if (got == 0) break;
        if (!WriteAll(out.fd, block.data(), static_cast<size_t>(got))) {
            reason = SystemReason("Cannot write", temporary, errno);
            written = false;
            break;
        }
    }
    // The mode is set and the data flushed on the temporary file, before it takes the target's
    // name.
    if (written && (::fchmod(out.fd, entry.mode) != 0 || ::fsync(out.fd) != 0)) {
        reason = SystemReason("Cannot write", temporary, errno);
        written = false;
    }
    // rename puts the complete file in place in one step, replacing any older file of that name.
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        reason = SystemReason("Cannot replace", target.string(), errno);
        written = false;
    }
    // On any failure the temporary file is removed, and the old target, if any, is left as it was.
    if (!written) ::unlink(temporary.c_str());
    return written;
}

bool Unpack(const char* archivePath, const char* folder, uint32_t& files, std::string& reason) {
    if (!archivePath || !folder || !*folder) return reason = "No archive or target folder", false;
    int code = 0;
    // ZIP_CHECKCONS asks libzip to check the archive's consistency as it opens.
    ZipArchive archive{zip_open(archivePath, ZIP_RDONLY | ZIP_CHECKCONS, &code)};
    if (!archive.handle) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        reason = std::string("Cannot open archive ") + archivePath + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        return false;
    }
    std::vector<Entry> entries;
    // The listing happens before the target folder is even created, so an archive refused here
    // leaves nothing behind.
    if (!ListEntries(archive.handle, entries, reason)) return false;
    std::error_code failed;
    fs::create_directories(folder, failed);
    // A failure of create_directories is overwritten by canonical's own result, so it shows only
    // when the folder then cannot be resolved.
    const fs::path root = fs::canonical(folder, failed);
    if (failed) return reason = std::string("Cannot create folder ") + folder + ": " + failed.message(), false;
    // Every entry passes the link check before anything is written.
    for (const Entry& entry : entries)
        if (CrossesLink(root, entry.name)) return reason = "Entry through a link refused: " + entry.name, false;
    // A failure part way through leaves the entries already written in place, and files then
    // counts only those.
    for (const Entry& entry : entries) {
        if (entry.folder) {
            fs::create_directories(root / entry.name, failed);
            if (failed || !IsBelow(root / entry.name, root))
                return reason = "Cannot create folder " + entry.name, false;
        } else if (!ExtractFile(archive.handle, entry, root, reason)) {
            return false;
        } else {
            ++files;
        }
    }
    return true;
}

}  // namespace

extern "C" {

KRDOWNLOAD_API bool CompareFileToDown(const char* stamp, const char* localFile) {
    struct stat info {};
    // A missing local file, or one that stat cannot read, means "download".
    if (!localFile || ::stat(localFile, &info) != 0) return true;
    time_t serverTime = 0;
    // Otherwise the answer is true only for a valid stamp later than the file's modification time,
    // so a malformed stamp gives false.
    return ParseStamp(stamp, serverTime) && serverTime > info.st_mtime;
}

// The unnamed parameters are ignored. remoteFile is opened directly as a path, because the server
// is a folder.
KRDOWNLOAD_API bool KRDownLoadFileEx(int, const char*, const char*, const char*, const char* remoteFile,
                                     const char* localFile, uint32_t* size, char* error, uint32_t* errorCode,
                                     uint8_t) {
    uint32_t copied = 0;
    int systemError = 0;
    std::string reason;
    bool done = false;
    try {
        if (!remoteFile || !localFile || !*remoteFile || !*localFile)
            reason = "No remote or local file name";
        else
            done = CopyFile(remoteFile, localFile, copied, reason, systemError);
    } catch (const std::exception& e) {  // out of memory and the like: an answer, never an escape
        reason = e.what();
    }
    // size gets 0 on failure, since copied is set only when the copy succeeds.
    if (size) *size = copied;
    // errorCode stays 0 when there was no system error, as with missing names or a caught
    // exception.
    if (errorCode) *errorCode = static_cast<uint32_t>(systemError);
    // On success the error buffer is set to an empty string.
    SetError(error, done ? "" : reason);
    return done;
}

KRDOWNLOAD_API bool UnZipFilesOrDir(const char* archive, const char* folder, char* error, uint32_t* count) {
    uint32_t files = 0;
    std::string reason;
    bool done = false;
    try {
        done = Unpack(archive, folder, files, reason);
    } catch (const std::exception& e) {  // out of memory and the like: an answer, never an escape
        reason = e.what();
    }
    // count is written even on failure and then holds the files unpacked before the failure.
    if (count) *count = files;
    SetError(error, done ? "" : reason);
    return done;
}

}
