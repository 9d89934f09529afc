/*
 * Reads a profile file once, turns its bytes into narrow text and parses that text into an ordered
 * list of sections, each holding its entries in file order plus an upper-cased name index. Lookups
 * go through FindSection and FindValue, which upper-case the requested name and map it to the
 * stored position. The typed readers build on those two and fall back to the caller's default when
 * nothing matches. Parsing happens only in the constructor, so later reads never touch the file.
 */
#include "platform/IniFiles.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/CodePage.h"
#include "platform/SysUtils.h"

namespace krv {
namespace {

std::string ReadFileBytes(const std::string& path) {
    // A folder or a device under the name reads as no file, never as an error.
    if (!FileExists(path)) return {};
    // Any exception while reading, such as a failed allocation, also reads as no file.
    try {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return {};
    }
}

std::string ReadFileText(const std::string& path) {
    std::string bytes = ReadFileBytes(path);
    // A UTF-16LE byte-order mark: each following byte pair is one little-endian unit, so FF FE 41
    // 00 gives "A", and an odd trailing byte is dropped.
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        std::u16string wide;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            wide.push_back(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
        return WideToAnsi(wide);
    }
    // A UTF-8 byte-order mark is only dropped; the bytes after it are kept unconverted.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    return bytes;
}

// Blanks and tabs only: a GB byte is never taken for a blank.
std::string_view TrimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// Only one pair of matching outer quotes is removed: "\"a b\"" gives a b, while "'a\"" and a lone
// quote stay as written.
std::string Unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
    Parse(ReadFileText(fileName_));
}

void TIniFile::Parse(const std::string& text) {
    Section* current = nullptr;  // null before the first section and inside a repeated one
    std::string_view rest = text;
    while (!rest.empty()) {
        // A last line without a line end runs to the end of the text.
        size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
        std::string_view line = TrimBlanks(rest.substr(0, end));
        // CR LF counts as one line end and a lone CR or LF as one; the min below keeps the final
        // line from stepping past the end.
        size_t next = end + (rest.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        rest.remove_prefix(std::min(next, rest.size()));
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // Without "]" the find gives npos, so the name runs to the end of the line ("[abc"
            // names abc); text after "]" is ignored.
            std::string name(TrimBlanks(line.substr(1, line.find(']') - 1)));
            // The first section of a name is the one read.
            auto [at, added] = sectionIndex_.try_emplace(UpperCase(name), sections_.size());
            // A repeated section leaves current null, so its key lines are skipped until the next
            // new section header.
            current = nullptr;
            if (added) {
                sections_.push_back({std::move(name), {}, {}});
                current = &sections_.back();
            }
            continue;
        }
        size_t eq = line.find('=');
        // Lines without "=" and key lines before any section are ignored.
        if (!current || eq == std::string_view::npos) continue;
        std::string key(TrimBlanks(line.substr(0, eq)));
        if (key.empty()) continue;
        // try_emplace inserts only the first spelling of a key, and the index it stores is the
        // entry's position; later duplicates are dropped.
        if (current->entryIndex.try_emplace(UpperCase(key), current->entries.size()).second)
            current->entries.emplace_back(std::move(key), Unquoted(TrimBlanks(line.substr(eq + 1))));
    }
}

const TIniFile::Section* TIniFile::FindSection(const std::string& section) const {
    auto at = sectionIndex_.find(UpperCase(section));
    // Returning a pointer into sections_ holds because the vector is never changed after parsing.
    return at == sectionIndex_.end() ? nullptr : &sections_[at->second];
}

const std::string* TIniFile::FindValue(const std::string& section, const std::string& key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    auto at = s->entryIndex.find(UpperCase(key));
    return at == s->entryIndex.end() ? nullptr : &s->entries[at->second].second;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    const std::string* value = FindValue(section, key);
    return value ? *value : defaultValue;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key,
                          int defaultValue) const {
    const std::string* value = FindValue(section, key);
    return value ? StrToIntDef(*value, defaultValue) : defaultValue;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool defaultValue) const {
    // The default goes through ReadInteger as 1 or 0: "2" gives true, "0" false, and "yes" gives
    // the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const std::string& section) const {
    return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return FindValue(section, key) != nullptr;
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const auto& s : sections_) names.push_back(s.name);
    return names;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    if (const Section* s = FindSection(section))
        for (const auto& entry : s->entries) keys.push_back(entry.first);
    return keys;
}

std::vector<std::string> TIniFile::ReadSectionValues(const std::string& section) const {
    std::vector<std::string> lines;
    if (const Section* s = FindSection(section))
        for (const auto& entry : s->entries) lines.push_back(entry.first + "=" + entry.second);
    return lines;
}

}  // namespace krv
