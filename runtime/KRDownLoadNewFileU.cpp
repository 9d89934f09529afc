#include "runtime/KRDownLoadNewFileU.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "runtime/LibStrs.h"

namespace krv {

namespace {

constexpr const char* kUnitName = "KRDownLoadNewFileU";
constexpr const char* kUpgraderKey = "Software\\PLNQ\\Quenmarrow";

std::string& ConfiguredLibraryName() {
    static std::string name = "KRDownLoad.dll";
    return name;
}

// The library fills a zero-filled buffer; at most 255 bytes of it are taken, NUL or not.
std::string BufferText(const char (&buffer)[kKRDownLoadErrorSize]) {
    return std::string(buffer, strnlen(buffer, kKRDownLoadErrorSize - 1));
}

// Text between Open and the next Close; "" when Close never follows. False when Open is absent.
bool TextBetween(const std::string& text, const std::string& open, const std::string& close, std::string& field) {
    const size_t start = text.find(open);
    if (start == std::string::npos) return false;
    const size_t from = start + open.size();
    const size_t end = text.find(close, from);
    field = end == std::string::npos ? "" : text.substr(from, end - from);
    return true;
}

std::string DescriptionField(const std::string& description, const std::string& name) {
    std::string field;
    if (!TextBetween(description, "<" + name + ">", "</" + name + ">", field))
        TextBetween(description, name + " = '", "'", field);
    return field;
}

// The alert lines of this unit go below the program's own folder, whatever the installation.
void WriteUpgradeAlert(const std::string& message) {
    WriteAlertLogIn(ApplicationFolder(), kUnitName, message, "D");
}

// A text value "1" (blanks around it allowed) turns the upgrade on; a value of another type is off.
bool UpgradeSwitchOn() {
    TRegistry registry(RegRoot::LocalMachine);
    if (!registry.OpenKeyReadOnly(kUpgraderKey)) {
        WriteUpgradeAlert("Read Upgrader Registry Error: No UPGRADER_REGISTRY_PATH");
        return false;
    }
    const RegDataType type = registry.GetDataType("GoAhead");
    if (type != RegDataType::String && type != RegDataType::ExpandString) return false;
    return Trim(registry.ReadString("GoAhead")) == "1";
}

// A file of the temporary folder made for this update alone, removed on every path.
class TTemporaryArchive {
public:
    explicit TTemporaryArchive(const std::string& fileName) {
        const std::string suffix = fileName + ".zip";
        std::string pattern = GetTempFolder() + "XXXXXX" + suffix;
        const int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
        if (fd < 0) throw Exception(Format("Cannot create the temporary file [%s]", {pattern}));
        ::close(fd);
        path_ = pattern;
    }
    ~TTemporaryArchive() { ::unlink(path_.c_str()); }
    TTemporaryArchive(const TTemporaryArchive&) = delete;
    TTemporaryArchive& operator=(const TTemporaryArchive&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Retry is the box's default button, and a host running without a person answers every box with
// its default: after this many retries in a row the failure stands, so such a run always ends.
constexpr int kMaxRetries = 5;

// Runs Step until it succeeds. A failure raises its message, unless the user is asked and answers
// Retry (at most kMaxRetries times); closing the box counts as Abort.
void RunWithRetry(const std::function<bool(std::string&)>& step, const std::string& failureFormat,
                  const std::string& localFile, bool interactive) {
    for (int retries = 0;; ++retries) {
        std::string reason;
        if (step(reason)) return;
        const std::string message = Format(failureFormat, {localFile, reason});
        if (!interactive || retries == kMaxRetries ||
            MessageDlg(message, mtError, TMsgDlgButtons{mbAbort, mbRetry}) != mrRetry)
            throw Exception(message);
    }
}

void DownloadAndUnpack(const TKRDownLoad& library, const TServerFileDescription& server,
                       const std::string& localFile, bool interactive) {
    if (IsNetworkPath(localFile)) throw Exception(Format("Net File can't update![%s]", {localFile}));
    const std::string remote = RemoteArchiveName(server.serverFolder, localFile);
    TTemporaryArchive archive(ExtractFileName(localFile));
    RunWithRetry([&](std::string& reason) { return library.Download(remote, archive.Path(), reason); },
                 "DownLoad new file[%s] failed. %s", localFile, interactive);
    RunWithRetry([&](std::string& reason) { return library.Unpack(archive.Path(), ExtractFilePath(localFile), reason); },
                 "Unzip new file[%s] failed. %s", localFile, interactive);
}

}  // namespace

const std::string& TKRDownLoad::LibraryName() { return ConfiguredLibraryName(); }
void TKRDownLoad::SetLibraryName(const std::string& name) { ConfiguredLibraryName() = name; }

TKRDownLoad::TKRDownLoad() {
    if (!library_.Load(LibraryName())) return;
    downLoadFileEx_ = library_.FindAs<KRDownLoadFileExProc>("KRDownLoadFileEx");
    unZipFilesOrDir_ = library_.FindAs<KRUnZipFilesOrDirProc>("UnZipFilesOrDir");
    compareFileToDown_ = library_.FindAs<KRCompareFileToDownProc>("CompareFileToDown");
    compareFileToDownEx_ = library_.FindAs<KRUnusedProc>("CompareFileToDownEx");
    needDownLoad_ = library_.FindAs<KRUnusedProc>("NeedDownLoad");
    unZipFilesList_ = library_.FindAs<KRUnusedProc>("UnZipFilesList");
    unZipFilesXml_ = library_.FindAs<KRUnusedProc>("UnZipFilesXML");
    getFileList_ = library_.FindAs<KRUnusedProc>("GetFileList");
}

bool TKRDownLoad::Compare(const std::string& stamp, const std::string& localFile) const {
    if (!compareFileToDown_) throw Exception("function KrDownLoad.CompareFileToDown not found!");
    return compareFileToDown_(stamp.c_str(), localFile.c_str());
}

bool TKRDownLoad::Download(const std::string& remoteFile, const std::string& localFile, std::string& error) const {
    if (!downLoadFileEx_) {
        error = "function KrDownLoad.KRDownLoadFile not found!";
        return false;
    }
    uint32_t size = 0, code = 0;
    char buffer[kKRDownLoadErrorSize] = {};
    const bool done = downLoadFileEx_(0, downLoadText_.c_str(), "PLNQ", "60", remoteFile.c_str(), localFile.c_str(),
                                      &size, buffer, &code, 0);
    error = BufferText(buffer);
    return done;
}

bool TKRDownLoad::Unpack(const std::string& archive, const std::string& folder, std::string& error) const {
    if (!unZipFilesOrDir_) {
        error = "function KrDownLoad.UnZipFilesOrDir not found!";
        return false;
    }
    uint32_t count = 0;
    char buffer[kKRDownLoadErrorSize] = {};
    const bool done = unZipFilesOrDir_(archive.c_str(), folder.c_str(), buffer, &count);
    error = BufferText(buffer);
    return done;
}

TServerFileDescription ParseFileDescription(const std::string& description) {
    return {DescriptionField(description, "Modify"), ExtractFilePath(DescriptionField(description, "Path"))};
}

std::string RemoteArchiveName(const std::string& serverFolder, const std::string& localFile) {
    return AnsiLowerCase(IncludeTrailingPathDelimiter(Trim(serverFolder)) + ExtractFileName(localFile)) + ".zip";
}

bool IsNetworkPath(const std::string& path) {
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(path[i]))) {
            ++i;  // its trail byte may look like a separator
        } else if (IsPathDelimiter(path[i]) && IsPathDelimiter(path[i + 1])) {
            return true;
        }
    }
    return false;
}

bool UpdateServerFile(const std::string& fileDescription, const std::string& localFile, std::string& errorText,
                      bool interactive) {
    const TServerFileDescription server = ParseFileDescription(fileDescription);
    errorText.clear();
    if (!UpgradeSwitchOn()) return true;
    try {
        // Without a server copy to compare with, the local copy is used as it is.
        if (server.serverFolder.empty()) {
            if (FileExists(localFile)) return true;
            throw Exception(Format("No server copy of [%s] is described", {localFile}));
        }
        TKRDownLoad library;
        if (!library.Compare(server.stamp, localFile)) return true;
        DownloadAndUnpack(library, server, localFile, interactive);
        return true;
    } catch (const std::exception& e) {
        errorText = e.what();
        WriteUpgradeAlert(errorText);
        return false;
    }
}

}  // namespace krv
