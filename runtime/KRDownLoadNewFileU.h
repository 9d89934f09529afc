// Bringing a server library up to date before it is loaded: the host describes the server's copy,
// and when the local copy is older the download library fetches the compressed file and unpacks it
// over the local folder.
#pragma once

#include <string>

#include "libs/interfaces/KRDownLoad.h"
#include "platform/DynLib.h"

namespace krv {

// Binding of the download library for one update; the library is unloaded with the object.
// A missing library or entry point is noticed only when that entry is called.
class TKRDownLoad {
public:
    TKRDownLoad();
    TKRDownLoad(const TKRDownLoad&) = delete;
    TKRDownLoad& operator=(const TKRDownLoad&) = delete;

    // True when the local file must be downloaded. Raises Exception
    // "function KrDownLoad.CompareFileToDown not found!" without the entry.
    bool Compare(const std::string& stamp, const std::string& localFile) const;
    // False with the library's reason in Error on failure.
    bool Download(const std::string& remoteFile, const std::string& localFile, std::string& error) const;
    bool Unpack(const std::string& archive, const std::string& folder, std::string& error) const;

    // The library's name as the module loads it; tests point it elsewhere.
    static const std::string& LibraryName();
    static void SetLibraryName(const std::string& name);

private:
    TDynLib library_;
    KRDownLoadFileExProc* downLoadFileEx_ = nullptr;
    KRUnZipFilesOrDirProc* unZipFilesOrDir_ = nullptr;
    KRCompareFileToDownProc* compareFileToDown_ = nullptr;
    KRUnusedProc* compareFileToDownEx_ = nullptr;
    KRUnusedProc* needDownLoad_ = nullptr;
    KRUnusedProc* unZipFilesList_ = nullptr;
    KRUnusedProc* unZipFilesXml_ = nullptr;
    KRUnusedProc* getFileList_ = nullptr;
    std::string downLoadText_;  // passed to every download, always empty
};

// What the host's file description tells of the server's copy: its modification stamp and the
// folder that holds it ("" when the description does not say).
struct TServerFileDescription {
    std::string stamp;
    std::string serverFolder;
};

// Reads "<Modify>…</Modify>" / "<Path>…</Path>", else "Modify = '…'" / "Path = '…'", each field on
// its own; an opened element or quote that is never closed gives an empty field.
TServerFileDescription ParseFileDescription(const std::string& description);
// The server's archive of LocalFile: the folder with a separator, the local file's name, all in
// lower case, and ".zip".
std::string RemoteArchiveName(const std::string& serverFolder, const std::string& localFile);
// A network path holds two separators in a row ("\\server\share", "//server/share").
bool IsNetworkPath(const std::string& path);

// Brings LocalFile up to date from the server's copy that FileDescription describes, when the
// upgrade switch is on. True when the local file can be used; false with the reason in ErrorText
// (also written to the alert file). Interactive failures of the download and the unpacking offer
// Abort and Retry.
bool UpdateServerFile(const std::string& fileDescription, const std::string& localFile, std::string& errorText,
                      bool interactive);

}  // namespace krv
