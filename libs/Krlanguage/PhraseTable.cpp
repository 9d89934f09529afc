#include "libs/Krlanguage/PhraseTable.h"

#include <algorithm>
#include <cstring>

namespace krv {
namespace {

constexpr PhraseUnit kInvalidUnit = '?';  // what a byte that starts no character reads as

class UnitReader {
public:
    UnitReader(const PhraseTable& table, std::string_view in) : table_(table), in_(in) {}

    // The character at `pos` and the bytes it spans.
    PhraseUnit At(std::size_t pos, std::size_t& width) const {
        const auto lead = static_cast<unsigned char>(in_[pos]);
        width = 1;
        if (lead < 0x80) return lead;
        if (pos + 1 < in_.size()) {
            const PhraseUnit pair = static_cast<PhraseUnit>(lead << 8 | static_cast<unsigned char>(in_[pos + 1]));
            if (table_.root[pair]) {
                width = 2;
                return pair;
            }
        }
        return table_.root[lead] ? lead : kInvalidUnit;
    }

private:
    const PhraseTable& table_;
    std::string_view in_;
};

const PhraseNode* Child(const PhraseTable& table, const PhraseNode& node, PhraseUnit unit) {
    const PhraseChild* first = table.children + node.firstChild;
    const PhraseChild* last = first + node.childCount;
    const PhraseChild* found =
        std::lower_bound(first, last, unit, [](const PhraseChild& c, PhraseUnit u) { return c.unit < u; });
    return found != last && found->unit == unit ? table.nodes + found->node : nullptr;
}

// Walks the text and hands every converted piece to `emit`.
template <typename Emit>
void Walk(const PhraseTable& table, std::string_view in, Emit emit) {
    const UnitReader reader(table, in);
    std::size_t pos = 0;
    while (pos < in.size()) {
        std::size_t width;
        const PhraseNode* node = table.nodes + table.root[reader.At(pos, width)];
        const PhraseNode* best = node;
        std::size_t bestEnd = pos + width;
        for (std::size_t next = bestEnd; node->childCount && next < in.size();) {
            node = Child(table, *node, reader.At(next, width));
            if (!node) break;
            next += width;
            if (node->terminal) {
                best = node;
                bestEnd = next;
            }
        }
        emit(table.text + best->text, best->length);
        pos = bestEnd;
    }
}

std::size_t Measure(const PhraseTable& table, std::string_view in) {
    std::size_t length = 0;
    Walk(table, in, [&](const char*, std::size_t n) { length += n; });
    return length;
}

}  // namespace

std::size_t Translate(const PhraseTable& table, std::string_view in, char* out, std::size_t capacity) {
    // A buffer that holds the longest possible result is written in the same pass; a smaller one
    // is written only once the result is known to fit.
    if (!out) capacity = 0;
    if (in.size() > capacity / table.maxGrowth) {
        const std::size_t length = Measure(table, in);
        if (length > capacity) return length;
    }
    char* end = out;
    Walk(table, in, [&](const char* text, std::size_t n) {
        std::memcpy(end, text, n);
        end += n;
    });
    return static_cast<std::size_t>(end - out);
}

}  // namespace krv
