// The C entry points of the download library, which brings a server library up to date: it tells
// whether the local copy is older than the server's, fetches the compressed file and unpacks it
// over the local folder. Texts are zero-terminated narrow strings of the system code page. An
// error buffer holds at least 256 bytes; the library writes at most 255 bytes and a NUL, cut on a
// character boundary.
#pragma once

#include <cstdint>

#define KRDOWNLOAD_API __attribute__((visibility("default")))

extern "C" {

inline constexpr int kKRDownLoadErrorSize = 256;

// The shapes of the entries, for callers that bind them by name.
using KRCompareFileToDownProc = bool(const char* stamp, const char* localFile);
using KRDownLoadFileExProc = bool(int reserved, const char* text, const char* product, const char* timeout,
                                  const char* remoteFile, const char* localFile, uint32_t* size,
                                  char* error, uint32_t* errorCode, uint8_t flags);
using KRUnZipFilesOrDirProc = bool(const char* archive, const char* folder, char* error, uint32_t* count);
// Entries bound by callers but never called; this library does not provide them.
using KRUnusedProc = void();

// True when the local file must be downloaded: it is missing, or the stamp ("YYYYMMDDhhmmss",
// local time) is later than the file's last change. An unreadable stamp downloads only a missing
// file.
KRDOWNLOAD_API bool CompareFileToDown(const char* stamp, const char* localFile);

// Copies the remote file (a path, typically in a shared folder) to the local file, replacing its
// content. `reserved`, `text`, `product`, `timeout` and `flags` are accepted for the callers'
// sake and not used here. On success *size is the number of bytes copied; on failure the reason
// is in `error` and *errorCode is the system's error number (0 when there is none).
KRDOWNLOAD_API bool KRDownLoadFileEx(int reserved, const char* text, const char* product, const char* timeout,
                                     const char* remoteFile, const char* localFile, uint32_t* size,
                                     char* error, uint32_t* errorCode, uint8_t flags);

// Unpacks every file of the zip archive into the folder (created when missing), each written to a
// temporary file beside its target and renamed over it. An archive with an entry that would land
// outside the folder (an absolute name, a ".." component) or with a link is refused before
// anything is written. On success *count is the number of files written.
KRDOWNLOAD_API bool UnZipFilesOrDir(const char* archive, const char* folder, char* error, uint32_t* count);

}
