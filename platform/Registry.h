// The read-only registry: keys and values come from a file in the format of a registry export
// ("REGEDIT4" or "Windows Registry Editor Version 5.00"; ANSI bytes of the system code page, or
// UTF-16LE with a byte-order mark), so that keys exported from a Windows installation can be used
// as they are.
//
// The file is named by the environment variable KRV_REGISTRY_FILE, else it is
// /etc/krv/registry.reg. The file is parsed once and the parsed keys are kept (for all threads)
// while the file is unchanged; an open sees the file as it is now, so rewriting, replacing or
// deleting it between opens takes effect at the next open. A missing, unreadable or damaged file
// never raises: lines that cannot be read are skipped and keys that were not read simply do not
// exist.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/SysUtils.h"

namespace krv {

KRV_DECLARE_EXCEPTION(ERegistryException, Exception);

enum class RegRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

enum class RegDataType { Unknown, String, ExpandString, Integer, Binary, MultiString, QWord };

struct RegistryValue;     // one value as read from the file
struct RegistryKeyData;   // one key of a parsed registry file
struct RegistryFileData;  // a parsed registry file

// The path of the registry file in use.
std::string RegistryFilePath();
// Test setter: use this file from now on; an empty path returns to the environment or default.
void SetRegistryFilePath(const std::string& path);
// Changes whenever what the registry reads changes (another file or code page, or the file
// edited): a caller that keeps a value it read reads it again only when this number differs.
uint64_t RegistryGeneration();

class TRegistry {
public:
    explicit TRegistry(RegRoot root = RegRoot::LocalMachine) : root_(root) {}

    RegRoot RootKey() const { return root_; }
    void SetRootKey(RegRoot root) { CloseKey(); root_ = root; }

    // Opens an existing key (names ignore case; a leading "\" is allowed). False when the key
    // does not exist or the registry file cannot be read; a missing value is not a failure here.
    bool OpenKeyReadOnly(const std::string& key);
    bool OpenKey(const std::string& key) { return OpenKeyReadOnly(key); }
    void CloseKey();
    bool KeyExists(const std::string& key) const;
    bool HasOpenKey() const { return open_ != nullptr; }
    // The opened key's path as given to OpenKeyReadOnly.
    const std::string& CurrentPath() const { return currentPath_; }

    // Values of the opened key; the name "" is the key's default value ("@" in the file).
    bool ValueExists(const std::string& name) const;
    RegDataType GetDataType(const std::string& name) const;
    // A string or expandable string in the system code page. A missing value (or no open key)
    // reads ""; a value of another type raises ERegistryException "Invalid data type for '%s'".
    std::string ReadString(const std::string& name) const;
    std::u16string ReadWideString(const std::string& name) const;
    // A DWORD value; missing or of another type raises ERegistryException.
    int ReadInteger(const std::string& name) const;
    std::vector<std::string> GetValueNames() const;
    std::vector<std::string> GetKeyNames() const;

private:
    const RegistryValue* FindValue(const std::string& name) const;

    RegRoot root_;
    std::string currentPath_;
    std::shared_ptr<const RegistryFileData> file_;  // keeps the open key alive
    const RegistryKeyData* open_ = nullptr;
};

}  // namespace krv
