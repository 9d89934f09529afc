// The compiled character tables of the conversion library: a trie over the characters of the
// source code page whose nodes hold the converted text in the target code page. The tables are
// generated at build time (MakePhraseTables) and read in place, so nothing is built at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace krv {

// A character of the source code page: its byte below 0x100, or lead byte * 256 + trail byte.
using PhraseUnit = std::uint16_t;

struct PhraseNode {
    std::uint32_t text;        // offset of the converted text in the table's text pool
    std::uint16_t length;      // its length in bytes
    std::uint16_t terminal;    // 1 when a key ends here (every single character does)
    std::uint32_t firstChild;  // the node's children, sorted by unit
    std::uint32_t childCount;
};

struct PhraseChild {
    std::uint32_t unit;
    std::uint32_t node;
};

struct PhraseTable {
    const std::uint32_t* root;  // indexed by unit: the node of that character, 0 when the code page lacks it
    const PhraseNode* nodes;
    const PhraseChild* children;
    const char* text;
    std::uint32_t maxGrowth;  // the converted text is never longer than this many bytes per input byte
};

// The tables built from OpenCC's Taiwan dictionaries and the decided counterparts.
extern const PhraseTable kGbToBig5Script;  // GB to BIG5, Simplified to Traditional
extern const PhraseTable kGbToBig5Code;    // GB to BIG5, same characters
extern const PhraseTable kBig5ToGbCode;    // BIG5 to GB, same characters

// The counterpart in code page 936 of a character that GB lacks, or an empty text.
std::string_view GbCounterpart(char32_t character);

// Converts `in` in one pass, each time taking the longest key that starts at the current
// character; a byte that starts no character of the source code page becomes "?". Answers the
// length of the result and writes it to `out` only when it fits in `capacity` bytes.
std::size_t Translate(const PhraseTable& table, std::string_view in, char* out, std::size_t capacity);

}  // namespace krv
