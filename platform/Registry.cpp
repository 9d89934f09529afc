#include "platform/Registry.h"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/CodePage.h"
#include "platform/FileCache.h"

namespace krv {

struct RegistryValue {
    RegDataType type = RegDataType::Unknown;
    std::u16string text;                 // String, ExpandString
    std::vector<std::u16string> lines;   // MultiString
    uint64_t number = 0;                 // Integer, QWord
    std::vector<uint8_t> bytes;          // Binary and unknown hex kinds
};

struct RegistryKeyData {
    std::string name;  // as first spelled, in the system code page
    // File order; a value given again is struck out (left empty) where it was and added at the end.
    std::vector<std::pair<std::string, std::optional<RegistryValue>>> values;
    std::unordered_map<std::string, size_t> valueIndex;  // upper-cased name -> place in values
    std::vector<RegistryKeyData*> subKeys;               // direct children, file order
    std::unordered_map<std::u16string, RegistryKeyData*> subKeyIndex;  // folded name -> child
};

// The keys live in one list, not below each other, so that no walk or release recurses as deep
// as a crafted path is long.
struct RegistryFileData {
    std::deque<RegistryKeyData> keys;  // the first one holds the root keys (HKEY_...)
    uint64_t generation = 0;           // 0: no file
};

namespace {

const char* const kDefaultRegistryFile = "/etc/krv/registry.reg";

std::mutex& PathMutex() {
    static std::mutex m;
    return m;
}
std::string& OverridePath() {
    static std::string path;
    return path;
}

// ---- file text -------------------------------------------------------------------------------

std::u16string Utf16LeToWide(const std::string& bytes, size_t from) {
    std::u16string out;
    out.reserve((bytes.size() - from) / 2);
    for (size_t i = from; i + 1 < bytes.size(); i += 2)
        out.push_back(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
    return out;  // an odd trailing byte (a truncated file) is dropped
}

// An export is UTF-16LE with a byte-order mark, UTF-8 with one, or ANSI.
std::u16string DecodeFile(const std::string& bytes) {
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE)
        return Utf16LeToWide(bytes, 2);
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return Utf8ToWide(bytes.substr(3));
    return AnsiToWide(bytes);
}

std::vector<std::u16string> SplitLines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
        lines.emplace_back(text, start, i - start);
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    return lines;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\0'; }

std::u16string TrimWide(const std::u16string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

char16_t FoldWide(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool SameWide(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldWide(a[i]) != FoldWide(b[i])) return false;
    return true;
}

bool StartsWithWide(const std::u16string& s, const std::u16string& prefix) {
    return s.size() >= prefix.size() && SameWide(s.substr(0, prefix.size()), prefix);
}

// ---- key paths -------------------------------------------------------------------------------

const char16_t* RootName(RegRoot root) {
    switch (root) {
        case RegRoot::ClassesRoot: return u"HKEY_CLASSES_ROOT";
        case RegRoot::CurrentUser: return u"HKEY_CURRENT_USER";
        case RegRoot::LocalMachine: return u"HKEY_LOCAL_MACHINE";
        case RegRoot::Users: return u"HKEY_USERS";
        case RegRoot::CurrentConfig: return u"HKEY_CURRENT_CONFIG";
    }
    return u"HKEY_LOCAL_MACHINE";
}

// The short spellings some tools write; exports use the long ones.
std::u16string CanonicalRoot(const std::u16string& root) {
    static const std::pair<const char16_t*, const char16_t*> aliases[] = {
        {u"HKLM", u"HKEY_LOCAL_MACHINE"}, {u"HKCU", u"HKEY_CURRENT_USER"},
        {u"HKCR", u"HKEY_CLASSES_ROOT"},  {u"HKU", u"HKEY_USERS"},
        {u"HKCC", u"HKEY_CURRENT_CONFIG"}};
    for (const auto& [shortName, longName] : aliases)
        if (SameWide(root, shortName)) return longName;
    return root;
}

// "ROOT\a\b" with single separators and no leading or trailing one.
std::u16string NormalisePath(const std::u16string& path) {
    std::u16string out;
    for (char16_t c : path) {
        if (c == u'\\' && (out.empty() || out.back() == u'\\')) continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == u'\\') out.pop_back();
    size_t cut = out.find(u'\\');
    std::u16string root = CanonicalRoot(out.substr(0, cut));
    return cut == std::u16string::npos ? root : root + out.substr(cut);
}

std::u16string FullPath(RegRoot root, const std::string& key) {
    return NormalisePath(std::u16string(RootName(root)) + u"\\" + AnsiToWide(key));
}

// ---- value data ------------------------------------------------------------------------------

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// A quoted text starting at `at` (on the opening quote); `at` ends past the closing quote.
// Regedit escapes only the backslash and the quote; any other backslash stays as written.
std::optional<std::u16string> ReadQuoted(const std::u16string& line, size_t& at) {
    if (at >= line.size() || line[at] != u'"') return std::nullopt;
    std::u16string out;
    for (size_t i = at + 1; i < line.size(); ++i) {
        char16_t c = line[i];
        if (c == u'"') {
            at = i + 1;
            return out;
        }
        if (c == u'\\' && i + 1 < line.size() && (line[i + 1] == u'\\' || line[i + 1] == u'"'))
            c = line[++i];
        out.push_back(c);
    }
    return std::nullopt;  // no closing quote: a truncated line
}

std::optional<std::vector<uint8_t>> ReadHexBytes(const std::u16string& data) {
    std::vector<uint8_t> bytes;
    int pending = -1;
    for (char16_t c : data) {
        if (c == u',' || IsBlank(c) || c == u'\\') {
            if (pending >= 0) bytes.push_back(uint8_t(pending));
            pending = -1;
            continue;
        }
        int digit = HexDigit(c);
        if (digit < 0 || pending > 0xF) return std::nullopt;
        pending = pending < 0 ? digit : pending * 16 + digit;
    }
    if (pending >= 0) bytes.push_back(uint8_t(pending));
    return bytes;
}

// Strings inside hex data: UTF-16LE in version 5 exports, ANSI in REGEDIT4 ones.
std::u16string BytesToText(const std::vector<uint8_t>& bytes, bool unicode) {
    if (unicode) return Utf16LeToWide(std::string(bytes.begin(), bytes.end()), 0);
    return AnsiToWide(std::string(bytes.begin(), bytes.end()));
}

std::u16string StripTrailingNuls(std::u16string s) {
    while (!s.empty() && s.back() == u'\0') s.pop_back();
    return s;
}

std::vector<std::u16string> SplitMulti(const std::u16string& s) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find(u'\0', start);
        if (end == std::u16string::npos) end = s.size();
        if (end == start) break;  // the empty string ends the list
        lines.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

uint64_t LittleEndian(const std::vector<uint8_t>& bytes, size_t width) {
    uint64_t n = 0;
    for (size_t i = 0; i < width && i < bytes.size(); ++i) n |= uint64_t(bytes[i]) << (8 * i);
    return n;
}

std::optional<RegistryValue> ReadHexValue(uint32_t kind, const std::u16string& data, bool unicode) {
    auto bytes = ReadHexBytes(data);
    if (!bytes) return std::nullopt;
    RegistryValue v;
    switch (kind) {
        case 1:
        case 2:
            v.type = kind == 1 ? RegDataType::String : RegDataType::ExpandString;
            v.text = StripTrailingNuls(BytesToText(*bytes, unicode));
            break;
        case 4:
            v.type = RegDataType::Integer;
            v.number = LittleEndian(*bytes, 4);
            break;
        case 7:
            v.type = RegDataType::MultiString;
            v.lines = SplitMulti(BytesToText(*bytes, unicode));
            break;
        case 0xB:
            v.type = RegDataType::QWord;
            v.number = LittleEndian(*bytes, 8);
            break;
        default:
            v.type = kind == 3 ? RegDataType::Binary : RegDataType::Unknown;
            v.bytes = std::move(*bytes);
    }
    return v;
}

// The data after "=": "text", dword:n, hex:..., hex(k):...; nullopt when it cannot be read.
std::optional<RegistryValue> ReadData(const std::u16string& data, bool unicode) {
    if (!data.empty() && data[0] == u'"') {
        size_t at = 0;
        auto text = ReadQuoted(data, at);
        if (!text) return std::nullopt;
        RegistryValue v;
        v.type = RegDataType::String;
        v.text = std::move(*text);
        return v;
    }
    if (StartsWithWide(data, u"dword:")) {
        std::u16string digits = TrimWide(data.substr(6));
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        uint64_t n = 0;
        for (char16_t c : digits) {
            int d = HexDigit(c);
            if (d < 0) return std::nullopt;
            n = n * 16 + uint64_t(d);
        }
        RegistryValue v;
        v.type = RegDataType::Integer;
        v.number = n;
        return v;
    }
    if (StartsWithWide(data, u"hex:")) return ReadHexValue(3, data.substr(4), unicode);
    if (StartsWithWide(data, u"hex(")) {
        size_t close = data.find(u"):");
        if (close == std::u16string::npos || close == 4 || close > 12) return std::nullopt;
        // At most eight digits: any kind up to ffffffff fits without overflow.
        uint32_t kind = 0;
        for (size_t i = 4; i < close; ++i) {
            int d = HexDigit(data[i]);
            if (d < 0) return std::nullopt;
            kind = kind * 16 + d;
        }
        return ReadHexValue(kind, data.substr(close + 2), unicode);
    }
    return std::nullopt;
}

// ---- the walk --------------------------------------------------------------------------------

// Joins hex data that regedit wraps with a trailing "\" onto one logical line.
std::vector<std::u16string> LogicalLines(const std::vector<std::u16string>& lines) {
    std::vector<std::u16string> out;
    bool continuing = false;
    for (const auto& raw : lines) {
        std::u16string line = TrimWide(raw);
        if (continuing)
            out.back() += line;
        else
            out.push_back(line);
        continuing = !out.back().empty() && out.back().back() == u'\\' &&
                     out.back().find(u"=hex") != std::u16string::npos;
        if (continuing) out.back().pop_back();
    }
    return out;
}

std::u16string FoldedWide(std::u16string s) {
    for (char16_t& c : s) c = FoldWide(c);
    return s;
}

// The segments of a normalised key path, folded for lookup.
std::vector<std::u16string> FoldedSegments(const std::u16string& path) {
    std::vector<std::u16string> segments;
    size_t start = 0;
    for (size_t cut; (cut = path.find(u'\\', start)) != std::u16string::npos; start = cut + 1)
        segments.push_back(FoldedWide(path.substr(start, cut - start)));
    segments.push_back(FoldedWide(path.substr(start)));
    return segments;
}

// Builds the keys of one export as regedit would import it: a key line makes the key and its
// parents exist, "[-key]" deletes the key with everything below it, value lines belong to the
// key line above them.
class TreeBuilder {
public:
    explicit TreeBuilder(RegistryFileData& file) : file_(file), top_(&file.keys.emplace_back()) {}

    void KeyLine(const std::u16string& path, bool remove) {
        current_ = remove ? nullptr : Make(path);
        if (remove) Delete(path);
    }
    // A value line outside any (readable) key goes nowhere; no value deletes the named one.
    void ValueLine(const std::u16string& name, std::optional<RegistryValue> value) {
        if (!current_) return;
        std::string ansi = WideToAnsi(name);
        std::string folded = UpperCase(ansi);
        auto& values = current_->values;
        if (auto it = current_->valueIndex.find(folded); it != current_->valueIndex.end()) {
            values[it->second].second.reset();
            current_->valueIndex.erase(it);
        }
        if (!value) return;
        current_->valueIndex.emplace(std::move(folded), values.size());
        values.emplace_back(std::move(ansi), std::move(value));
    }
    void DropValuesOutside() { current_ = nullptr; }
    // Drops the struck-out places so that the kept values can be listed and found directly.
    void Finish() {
        for (RegistryKeyData& key : file_.keys) {
            std::erase_if(key.values, [](const auto& entry) { return !entry.second; });
            key.valueIndex.clear();
            for (size_t i = 0; i < key.values.size(); ++i) key.valueIndex.emplace(UpperCase(key.values[i].first), i);
        }
    }

private:
    RegistryKeyData* Make(const std::u16string& path) {
        RegistryKeyData* key = top_;
        size_t start = 0;
        for (bool last = false; !last;) {
            size_t cut = path.find(u'\\', start);
            last = cut == std::u16string::npos;
            std::u16string name = path.substr(start, last ? cut : cut - start);
            start = cut + 1;
            auto [it, added] = key->subKeyIndex.emplace(FoldedWide(name), nullptr);
            if (added) {
                it->second = &file_.keys.emplace_back();
                it->second->name = WideToAnsi(name);
                key->subKeys.push_back(it->second);
            }
            key = it->second;
        }
        return key;
    }
    // The key is only unlinked from its parent: nothing below it can be reached any more.
    void Delete(const std::u16string& path) {
        std::vector<std::u16string> segments = FoldedSegments(path);
        RegistryKeyData* parent = top_;
        for (size_t i = 0; parent && i + 1 < segments.size(); ++i) {
            auto it = parent->subKeyIndex.find(segments[i]);
            parent = it == parent->subKeyIndex.end() ? nullptr : it->second;
        }
        if (!parent) return;
        auto it = parent->subKeyIndex.find(segments.back());
        if (it == parent->subKeyIndex.end()) return;
        std::erase(parent->subKeys, it->second);
        parent->subKeyIndex.erase(it);
    }

    RegistryFileData& file_;
    RegistryKeyData* top_;
    RegistryKeyData* current_ = nullptr;
};

void ReadValueLine(TreeBuilder& tree, const std::u16string& line, bool unicode) {
    std::u16string name;
    size_t at = 0;
    if (line[0] == u'@') {
        at = 1;
    } else {
        auto quoted = ReadQuoted(line, at);
        if (!quoted) return;
        name = std::move(*quoted);
    }
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at >= line.size() || line[at] != u'=') return;
    std::u16string data = TrimWide(line.substr(at + 1));
    if (data == u"-") {
        tree.ValueLine(name, std::nullopt);
        return;
    }
    if (auto value = ReadData(data, unicode)) tree.ValueLine(name, std::move(value));
}

// The keys of a whole export; a file that is no export has none.
std::shared_ptr<const RegistryFileData> ParseRegistryFile(const std::string& bytes) {
    static std::atomic<uint64_t> parses{0};
    auto file = std::make_shared<RegistryFileData>();
    file->generation = ++parses;
    TreeBuilder tree(*file);
    std::vector<std::u16string> lines = LogicalLines(SplitLines(DecodeFile(bytes)));
    size_t first = 0;
    while (first < lines.size() && lines[first].empty()) ++first;
    if (first == lines.size()) return file;
    bool unicode;
    if (lines[first] == u"Windows Registry Editor Version 5.00")
        unicode = true;
    else if (lines[first] == u"REGEDIT4")
        unicode = false;
    else
        return file;

    for (size_t i = first + 1; i < lines.size(); ++i) {
        const std::u16string& line = lines[i];
        if (line.empty() || line[0] == u';') continue;
        if (line[0] != u'[') {
            ReadValueLine(tree, line, unicode);
        } else if (line.back() != u']') {
            tree.DropValuesOutside();  // damaged key line: its values go nowhere
        } else {
            bool remove = line.size() > 1 && line[1] == u'-';
            tree.KeyLine(NormalisePath(line.substr(remove ? 2 : 1, line.size() - (remove ? 3 : 2))), remove);
        }
    }
    tree.Finish();
    return file;
}

// The registry file as it is now, parsed once while it stays unchanged. ANSI exports decode with
// the system code page, so a parse is kept per code page.
std::shared_ptr<const RegistryFileData> CurrentFile() {
    static TFileCache<RegistryFileData> cache(4);
    static const auto none = std::make_shared<const RegistryFileData>();
    auto file = cache.Get(RegistryFilePath(), std::to_string(GetSystemCodePage()), ParseRegistryFile);
    return file ? file : none;
}

const RegistryKeyData* FindKey(const RegistryFileData& file, RegRoot root, const std::string& key) {
    if (file.keys.empty()) return nullptr;
    const RegistryKeyData* at = &file.keys.front();
    for (const std::u16string& segment : FoldedSegments(FullPath(root, key))) {
        auto it = at->subKeyIndex.find(segment);
        if (it == at->subKeyIndex.end()) return nullptr;
        at = it->second;
    }
    return at;
}

}  // namespace

std::string RegistryFilePath() {
    {
        std::lock_guard<std::mutex> lock(PathMutex());
        if (!OverridePath().empty()) return OverridePath();
    }
    const char* env = std::getenv("KRV_REGISTRY_FILE");
    return env && *env ? env : kDefaultRegistryFile;
}

void SetRegistryFilePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(PathMutex());
    OverridePath() = path;
}

uint64_t RegistryGeneration() { return CurrentFile()->generation; }

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
    CloseKey();
    std::shared_ptr<const RegistryFileData> file = CurrentFile();
    const RegistryKeyData* found = FindKey(*file, root_, key);
    if (!found) return false;
    file_ = std::move(file);
    open_ = found;
    currentPath_ = key;
    return true;
}

void TRegistry::CloseKey() {
    open_ = nullptr;
    file_.reset();
    currentPath_.clear();
}

bool TRegistry::KeyExists(const std::string& key) const { return FindKey(*CurrentFile(), root_, key) != nullptr; }

const RegistryValue* TRegistry::FindValue(const std::string& name) const {
    if (!open_) return nullptr;
    auto it = open_->valueIndex.find(UpperCase(name));
    return it == open_->valueIndex.end() ? nullptr : &*open_->values[it->second].second;
}

bool TRegistry::ValueExists(const std::string& name) const { return FindValue(name) != nullptr; }

RegDataType TRegistry::GetDataType(const std::string& name) const {
    const RegistryValue* v = FindValue(name);
    return v ? v->type : RegDataType::Unknown;
}

std::u16string TRegistry::ReadWideString(const std::string& name) const {
    const RegistryValue* v = FindValue(name);
    if (!v) return {};
    if (v->type != RegDataType::String && v->type != RegDataType::ExpandString)
        throw ERegistryException("Invalid data type for '" + name + "'");
    return v->text;
}

std::string TRegistry::ReadString(const std::string& name) const {
    return WideToAnsi(ReadWideString(name));
}

int TRegistry::ReadInteger(const std::string& name) const {
    const RegistryValue* v = FindValue(name);
    if (!v || v->type != RegDataType::Integer)
        throw ERegistryException("Invalid data type for '" + name + "'");
    return int(uint32_t(v->number));
}

std::vector<std::string> TRegistry::GetValueNames() const {
    std::vector<std::string> names;
    if (open_)
        for (const auto& entry : open_->values) names.push_back(entry.first);
    return names;
}

std::vector<std::string> TRegistry::GetKeyNames() const {
    std::vector<std::string> names;
    if (open_)
        for (const RegistryKeyData* sub : open_->subKeys) names.push_back(sub->name);
    return names;
}

}  // namespace krv
