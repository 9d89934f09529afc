// Build-time generator of the conversion library's tables (PhraseTable.h). It reads OpenCC's
// Simplified-to-Taiwan dictionaries as text (dumped by OpenCC's own opencc_dict) and composes
// them the way OpenCC applies them: the longest phrase of STPhrases that starts at a character
// wins, any other character goes through STCharacters, and the result through TWVariants; the
// first value of an entry is the one used. Characters are then written in the target code page
// through iconv, a character it lacks as its decided counterpart (Counterparts.h) or "?". The
// output is a C++ source holding the tables as constant data.
//
// Usage: MakePhraseTables <folder of the dictionary dumps> <output .cpp>
#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "libs/Krlanguage/Counterparts.h"
#include "libs/Krlanguage/PhraseTable.h"

namespace krv {
namespace {

using Dictionary = std::map<std::u32string, std::u32string>;

const char* Utf32Name() { return std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE"; }

std::u32string DecodeUtf8(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
        for (size_t k = 1; k < n && i + k < text.size(); ++k) c = c << 6 | (text[i + k] & 0x3F);
        out += c;
        i += n;
    }
    return out;
}

// A dump line is "key<TAB>value value ..."; the first value is OpenCC's choice.
Dictionary Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    Dictionary dictionary;
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const size_t end = line.find(' ', tab + 1);
        dictionary[DecodeUtf8(line.substr(0, tab))] = DecodeUtf8(line.substr(tab + 1, end - tab - 1));
    }
    return dictionary;
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv cannot convert ") + from);
    }
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // The whole of `in` converted, or nothing when iconv refuses any of it.
    std::optional<std::string> operator()(const std::string& in) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[64];
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft) return std::nullopt;
        return std::string(buffer, dst);
    }

private:
    iconv_t cd_;
};

// The characters of a code page: every byte and byte pair that iconv reads as one character.
class CodePage {
public:
    explicit CodePage(const char* name) : decode_(Utf32Name(), name), encode_(name, Utf32Name()) {
        for (unsigned b = 0; b < 0x100; ++b) Add(static_cast<PhraseUnit>(b), std::string(1, static_cast<char>(b)));
        for (unsigned lead = 0x81; lead < 0xFF; ++lead)
            for (unsigned trail = 0x40; trail < 0xFF; ++trail)
                Add(static_cast<PhraseUnit>(lead << 8 | trail), {static_cast<char>(lead), static_cast<char>(trail)});
    }

    const std::map<PhraseUnit, char32_t>& Characters() const { return characters_; }
    std::vector<PhraseUnit> UnitsOf(char32_t c) const {
        auto [first, last] = units_.equal_range(c);
        std::vector<PhraseUnit> units;
        for (auto it = first; it != last; ++it) units.push_back(it->second);
        return units;
    }
    std::optional<std::string> Encode(char32_t c) {
        return encode_(std::string(reinterpret_cast<const char*>(&c), sizeof c));
    }

private:
    void Add(PhraseUnit unit, const std::string& bytes) {
        const std::optional<std::string> decoded = decode_(bytes);
        if (!decoded || decoded->size() != sizeof(char32_t)) return;
        char32_t c;
        std::memcpy(&c, decoded->data(), sizeof c);
        characters_[unit] = c;
        units_.emplace(c, unit);
    }

    Iconv decode_;
    Iconv encode_;
    std::map<PhraseUnit, char32_t> characters_;
    std::multimap<char32_t, PhraseUnit> units_;
};

// Text in the target code page: a character it lacks becomes its counterpart, or "?".
class Encoder {
public:
    template <size_t N>
    Encoder(CodePage& target, const Counterpart (&counterparts)[N]) : target_(target) {
        for (const Counterpart& c : counterparts) {
            if (!*c.counterpart) continue;  // decided: no counterpart
            std::string bytes;
            for (const char32_t* p = c.counterpart; *p; ++p) {
                std::optional<std::string> encoded = target.Encode(*p);
                if (!encoded) throw std::runtime_error("a counterpart the target code page lacks");
                bytes += *encoded;
            }
            counterparts_[c.lacking] = bytes;
        }
    }
    std::string operator()(const std::u32string& text) {
        std::string out;
        for (char32_t c : text) out += Character(c);
        return out;
    }
    const std::map<char32_t, std::string>& Counterparts() const { return counterparts_; }

private:
    std::string Character(char32_t c) {
        if (std::optional<std::string> encoded = target_.Encode(c)) return *encoded;
        auto found = counterparts_.find(c);
        return found != counterparts_.end() ? found->second : "?";
    }

    CodePage& target_;
    std::map<char32_t, std::string> counterparts_;
};

class TrieBuilder {
public:
    TrieBuilder() : nodes_(1) {}  // node 0: the empty key, standing for "no character"

    void Add(const std::vector<PhraseUnit>& key, size_t keyBytes, const std::string& text) {
        size_t node = 0;
        for (PhraseUnit unit : key) {
            auto found = nodes_[node].children.find(unit);
            if (found == nodes_[node].children.end()) {
                found = nodes_[node].children.emplace(unit, nodes_.size()).first;
                nodes_.emplace_back();
            }
            node = found->second;
        }
        nodes_[node].text = text;
        nodes_[node].terminal = true;
        maxGrowth_ = std::max<size_t>(maxGrowth_, (text.size() + keyBytes - 1) / keyBytes);
    }

    // Writes the table as constant data named `name`.
    void Emit(std::ostream& out, const std::string& name) const {
        std::string pool;
        std::map<std::string, size_t> pooled;
        std::vector<std::pair<size_t, size_t>> childRanges(nodes_.size());
        std::vector<PhraseChild> children;
        for (size_t i = 0; i < nodes_.size(); ++i) {
            childRanges[i] = {children.size(), nodes_[i].children.size()};
            for (auto [unit, node] : nodes_[i].children)
                children.push_back({unit, static_cast<std::uint32_t>(node)});
        }
        out << "const std::uint32_t k" << name << "Root[65536] = {";
        std::vector<std::uint32_t> root(65536, 0);
        for (auto [unit, node] : nodes_[0].children) root[unit] = static_cast<std::uint32_t>(node);
        for (size_t i = 0; i < root.size(); ++i) out << (i % 32 ? "" : "\n") << root[i] << ',';
        out << "};\nconst PhraseNode k" << name << "Nodes[] = {";
        for (size_t i = 0; i < nodes_.size(); ++i) {
            const Node& node = nodes_[i];
            auto [at, added] = pooled.emplace(node.text, pool.size());
            if (added) pool += node.text;
            out << (i % 8 ? "" : "\n") << '{' << at->second << ',' << node.text.size() << ',' << node.terminal << ','
                << childRanges[i].first << ',' << childRanges[i].second << "},";
        }
        out << "};\nconst PhraseChild k" << name << "Children[] = {";
        for (size_t i = 0; i < children.size(); ++i)
            out << (i % 12 ? "" : "\n") << '{' << children[i].unit << ',' << children[i].node << "},";
        if (children.empty()) out << "{0,0}";
        out << "};\nconst char k" << name << "Text[] =";
        EmitBytes(out, pool);
        out << ";\n}  // namespace\nextern const PhraseTable k" << name << " = {k" << name << "Root, k" << name
            << "Nodes, k" << name << "Children, k" << name << "Text, " << maxGrowth_ << "};\nnamespace {\n";
    }

    static void EmitBytes(std::ostream& out, const std::string& bytes) {
        char hex[8];
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i % 40 == 0) out << (i ? "\"\n\"" : "\n\"");
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(bytes[i]));
            out << hex;
        }
        out << (bytes.empty() ? "\"\"" : "\"");
    }

private:
    struct Node {
        std::string text;
        bool terminal = false;
        std::map<PhraseUnit, size_t> children;
    };
    std::vector<Node> nodes_;
    size_t maxGrowth_ = 1;
};

// Adds a key under every way of writing it in the source code page (a few characters have two
// codes); a key with a character the source code page lacks can never match and is left out.
void AddKey(TrieBuilder& trie, const CodePage& source, const std::u32string& key, const std::string& text) {
    std::vector<std::vector<PhraseUnit>> choices;
    for (char32_t c : key) {
        choices.push_back(source.UnitsOf(c));
        if (choices.back().empty()) return;
    }
    std::vector<PhraseUnit> units;
    std::function<void(size_t, size_t)> add = [&](size_t i, size_t bytes) {
        if (i == choices.size()) return trie.Add(units, bytes, text);
        for (PhraseUnit unit : choices[i]) {
            units.push_back(unit);
            add(i + 1, bytes + (unit > 0xFF ? 2 : 1));
            units.pop_back();
        }
    };
    add(0, 0);
}

std::u32string Lookup(const Dictionary& dictionary, const std::u32string& key, const std::u32string& otherwise) {
    auto found = dictionary.find(key);
    return found != dictionary.end() ? found->second : otherwise;
}

// TWVariants holds single characters only, so it applies character by character.
std::u32string Variants(const Dictionary& variants, const std::u32string& text) {
    std::u32string out;
    for (char32_t c : text) out += Lookup(variants, std::u32string(1, c), std::u32string(1, c));
    return out;
}

void EmitScriptTable(std::ostream& out, const std::string& dumps) {
    const Dictionary phrases = Load(dumps + "/STPhrases.txt");
    const Dictionary characters = Load(dumps + "/STCharacters.txt");
    const Dictionary variants = Load(dumps + "/TWVariants.txt");
    for (const auto& [key, value] : variants)
        if (key.size() != 1) throw std::runtime_error("TWVariants holds a phrase: the tables need a new walk");
    CodePage gb("CP936"), big5("CP950");
    Encoder encode(big5, kBig5Counterparts);
    TrieBuilder trie;
    for (const auto& [unit, c] : gb.Characters()) {
        const std::u32string key(1, c);
        const std::u32string script = Lookup(phrases, key, Lookup(characters, key, key));
        trie.Add({unit}, unit > 0xFF ? 2 : 1, encode(Variants(variants, script)));
    }
    for (const auto& [key, value] : phrases)
        if (key.size() > 1) AddKey(trie, gb, key, encode(Variants(variants, value)));
    trie.Emit(out, "GbToBig5Script");
}

// The same characters in another code page; answers the counterparts in that code page.
template <size_t N>
std::map<char32_t, std::string> EmitCodeTable(std::ostream& out, const char* from, const char* to,
                                              const Counterpart (&counterparts)[N], const std::string& name) {
    CodePage source(from), target(to);
    Encoder encode(target, counterparts);
    TrieBuilder trie;
    for (const auto& [unit, c] : source.Characters()) trie.Add({unit}, unit > 0xFF ? 2 : 1, encode({c}));
    trie.Emit(out, name);
    return encode.Counterparts();
}

// The GB counterparts by character, for the conversion that OpenCC still runs (BIG5 to GB).
void EmitCounterpartLookup(std::ostream& out, const std::map<char32_t, std::string>& counterparts) {
    out << "struct Pooled { char32_t character; const char* text; };\nconst Pooled kGbCounterpartList[] = {";
    for (const auto& [c, bytes] : counterparts) {
        out << "\n{" << static_cast<std::uint32_t>(c) << ',';
        TrieBuilder::EmitBytes(out, bytes);
        out << "},";
    }
    out << "{0, \"\"}};\n}  // namespace\n"
           "std::string_view GbCounterpart(char32_t c) {\n"
           "    const Pooled* first = kGbCounterpartList;\n"
           "    const Pooled* last = first + sizeof kGbCounterpartList / sizeof *first - 1;\n"
           "    const Pooled* found = std::lower_bound(first, last, c, [](const Pooled& p, char32_t k) { return p.character < k; });\n"
           "    return found != last && found->character == c ? found->text : std::string_view();\n"
           "}\nnamespace {\n";
}

}  // namespace
}  // namespace krv

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <dictionary dumps> <output.cpp>\n", argv[0]);
        return 2;
    }
    try {
        std::ostringstream out;
        out << "// Generated by MakePhraseTables from OpenCC's dictionaries; do not edit.\n"
               "#include \"libs/Krlanguage/PhraseTable.h\"\n#include <algorithm>\n"
               "namespace krv {\nnamespace {\n";
        krv::EmitScriptTable(out, argv[1]);
        krv::EmitCodeTable(out, "CP936", "CP950", krv::kBig5Counterparts, "GbToBig5Code");
        krv::EmitCounterpartLookup(out, krv::EmitCodeTable(out, "CP950", "CP936", krv::kGbCounterparts, "Big5ToGbCode"));
        out << "}  // namespace\n}  // namespace krv\n";
        std::ofstream file(argv[2], std::ios::binary);
        file << out.str();
        if (!file) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "MakePhraseTables: %s\n", e.what());
        return 1;
    }
    return 0;
}
