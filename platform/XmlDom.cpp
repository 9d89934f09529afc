/*
 * Provides a DOM-style XML API on top of pugixml. XmlDocument loads bytes or text, picks the
 * encoding from a byte order mark or the declaration, converts other code pages to UTF-8, and
 * refuses invalid UTF-8 or nesting beyond kMaxDepth. XmlNode handles share the document's
 * XmlDocumentData and name a node plus, for attributes, the attribute itself. Elements made by
 * CreateElement sit in the detached set until MoveInto places them, and children lists,
 * serialization, XPath results and DocumentElement all skip them. Text goes out as UTF-16, as
 * narrow code-page text, or as UTF-8.
 */
#include "platform/XmlDom.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <set>

#include "platform/CodePage.h"
#include "platform/FileCache.h"

namespace krv {

// A created element belongs to its document before it has a parent. pugixml keeps every node in
// the tree, so such an element waits at the top level of the document and is hidden from what the
// document shows (its root element, its top-level nodes, its XML, XPath answers) until it is
// placed. It stays one node throughout, so every handle to it keeps working after the move.
struct XmlDocumentData {
    pugi::xml_document doc;
    // Holds top-level nodes made by CreateElement and not yet placed. MoveInto erases a node when
    // it is placed; Parse and Fail clear the whole set because they replace the tree.
    std::set<pugi::xml_node> detached;
    // Filled by Fail and reset to its default by a successful Parse.
    XmlParseError parseError;

    bool IsDetached(pugi::xml_node node) const { return detached.count(node) != 0; }
};

namespace {

// The codes for unsupported encoding, invalid UTF-8 and excessive depth are placed after pugixml's
// status values so that the three kinds of failure can be told apart in ParseError.
constexpr int kErrUnsupportedEncoding = 100;  // beyond pugixml's own status codes
constexpr int kErrInvalidUtf8 = 101;
constexpr int kErrTooDeep = 102;
// Far beyond any document of ours; deeper ones are refused so that no walk over a document, ours
// or a caller's, can exhaust the stack.
constexpr int kMaxDepth = 256;
constexpr int kErrRefused = -2147467259;      // E_FAIL, for calls the document refuses

// pugixml's parse options for documents as the DOM keeps them: declaration, document type,
// comments and processing instructions are nodes; whitespace-only text is dropped.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration |
                                   pugi::parse_doctype | pugi::parse_comments | pugi::parse_pi;
// Nodes are printed without indentation or line breaks.
constexpr unsigned kPrintOptions = pugi::format_raw | pugi::format_no_declaration;

// Every refused DOM call raises EXmlError with the E_FAIL code, whatever the cause.
[[noreturn]] void Refuse(const std::string& what) { throw EXmlError(what, kErrRefused); }

std::string Narrow(const std::string& utf8) {
    // Through UTF-16 so that a character missing in the code page becomes one default character.
    return WideToAnsi(Utf8ToWide(utf8));
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    // Collects pugixml's printed output piece by piece into a single string.
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// The test works byte by byte: every byte of 0x80 or above passes, so any multi-byte UTF-8
// character is accepted at any position in a name.
bool IsNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || std::isdigit(c) || c == '-' || c == '.'; }

// The top-level node a node hangs from (the node itself when it is at the top level).
pugi::xml_node TopOf(pugi::xml_node node) {
    while (node.parent() && node.parent().type() != pugi::node_document) node = node.parent();
    return node;
}

// The node after `node` in document order below `top` that a walk entering only elements visits;
// no node at the end. `depth` follows the moves (the children of `top` are at depth 1).
pugi::xml_node NextInWalk(pugi::xml_node node, pugi::xml_node top, int& depth) {
    // Only elements are descended into. With top holding A(B) and C, the walk goes A, then B
    // (depth 2), then back up past A to C (depth 1), then returns no node.
    if (node.type() == pugi::node_element && node.first_child()) {
        ++depth;
        return node.first_child();
    }
    // Climbs until it finds an ancestor with a following sibling, reducing depth once per level;
    // reaching top means the walk is over.
    while (node != top && !node.next_sibling()) {
        node = node.parent();
        --depth;
    }
    return node == top ? pugi::xml_node() : node.next_sibling();
}

// Without recursion: the depth of a document is the input's choice.
void AppendText(pugi::xml_node top, std::string& out) {
    int depth = 1;
    // Collects only text and CDATA nodes, in document order; comments and processing instructions
    // add nothing.
    for (pugi::xml_node node = top.first_child(); node; node = NextInWalk(node, top, depth))
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) out += node.value();
}

// The first element nested deeper than kMaxDepth, or no node.
pugi::xml_node TooDeepElement(pugi::xml_node top) {
    int depth = 1;
    for (pugi::xml_node node = top.first_child(); node; node = NextInWalk(node, top, depth))
        if (depth > kMaxDepth && node.type() == pugi::node_element) return node;
    return {};
}

// The offset of the first byte that is no part of well-formed UTF-8, or npos.
size_t InvalidUtf8Offset(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size;) {
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Lead bytes 0xC0 and 0xC1 (overlong 2-byte forms) and 0xF5 and above get length 0, and so
        // do stray continuation bytes 0x80 to 0xBF.
        size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // A sequence cut short by the end of the input is reported at its lead byte.
        if (length == 0 || i + length > size) return i;
        // The second byte's range also rules out overlong forms, surrogates and code points
        // beyond U+10FFFF.
        unsigned char low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
        unsigned char high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
        // Example: E0 80 80 fails because after E0 the second byte must be at least A0, and ED A0
        // 80, a surrogate, fails because after ED it must be at most 9F.
        if (p[i + 1] < low || p[i + 1] > high) return i;
        for (size_t k = 2; k < length; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return i;
        i += length;
    }
    return std::string::npos;
}

std::string LowerAscii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The encoding named in the declaration at the start of 8-bit text, lower-cased; "" when none.
std::string DeclaredEncoding(const std::string& bytes) {
    // The declaration is found only at byte 0, so leading whitespace or a byte order mark gives
    // "". The search is confined to the text before the first "?>".
    if (bytes.compare(0, 5, "<?xml") != 0) return {};
    size_t end = bytes.find("?>");
    if (end == std::string::npos) return {};
    std::string decl = bytes.substr(0, end);
    size_t at = decl.find("encoding");
    if (at == std::string::npos) return {};
    at += 8;
    while (at < decl.size() && std::isspace(static_cast<unsigned char>(decl[at]))) ++at;
    if (at >= decl.size() || decl[at] != '=') return {};
    ++at;
    while (at < decl.size() && std::isspace(static_cast<unsigned char>(decl[at]))) ++at;
    if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\'')) return {};
    size_t close = decl.find(decl[at], at + 1);
    if (close == std::string::npos) return {};
    // Quotes of either kind are accepted but must match. Example: encoding = 'GBK' gives "gbk".
    return LowerAscii(decl.substr(at + 1, close - at - 1));
}

// The Windows code page of an encoding name; 65001 for UTF-8 and plain ASCII, 0 when unknown.
int CodePageOfEncoding(const std::string& name) {
    static const struct { const char* name; int codePage; } kNames[] = {
        {"", 65001},        {"utf-8", 65001},       {"utf8", 65001},       {"us-ascii", 65001},
        {"ascii", 65001},   {"gb2312", 936},        {"gbk", 936},          {"cp936", 936},
        {"ms936", 936},     {"windows-936", 936},   {"x-gbk", 936},        {"gb_2312-80", 936},
        {"big5", 950},      {"big-5", 950},         {"cp950", 950},        {"x-big5", 950},
        {"windows-950", 950}, {"iso-8859-1", 28591}, {"latin1", 28591},    {"windows-1252", 1252},
        {"utf-16", 65001},  // without a byte order mark the bytes are 8-bit: read them as UTF-8
    };
    for (const auto& entry : kNames)
        if (name == entry.name) return entry.codePage;
    // A name missing from the table makes LoadBytes refuse the document as an unsupported
    // encoding.
    return 0;
}

bool HasUtf16Signature(const std::string& b) {
    auto at = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
    // A byte order mark in either order counts, and so does "<?" encoded as UTF-16 in either byte
    // order without a mark.
    if (b.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) return true;
    return b.size() >= 4 && ((at(0) == '<' && at(1) == 0 && at(2) == '?' && at(3) == 0) ||
                             (at(0) == 0 && at(1) == '<' && at(2) == 0 && at(3) == '?'));
}

bool HasUtf8Signature(const std::string& b) { return b.compare(0, 3, "\xEF\xBB\xBF") == 0; }

}  // namespace

// ---- XmlText ----------------------------------------------------------------------------------

XmlText::XmlText(const char* text) : utf8_(text ? AnsiToUtf8(text) : std::string()) {}
// Narrow input goes through AnsiToUtf8 and wide input through WideToUtf8; a null pointer gives
// empty text, so every XmlText holds UTF-8.
XmlText::XmlText(const std::string& text) : utf8_(AnsiToUtf8(text)) {}
XmlText::XmlText(const char16_t* text) : utf8_(text ? WideToUtf8(text) : std::string()) {}
XmlText::XmlText(const std::u16string& text) : utf8_(WideToUtf8(text)) {}

// Example: "item", "_a" and "ns:x" pass, while "", "1a" and "a b" fail. Only the first byte has to
// be a name-start byte.
bool IsValidXmlName(const XmlText& name) {
    const std::string& s = name.Utf8();
    if (s.empty() || !IsNameStart(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin() + 1, s.end(), [](char c) { return IsNameChar(static_cast<unsigned char>(c)); });
}

// ---- XmlNode ----------------------------------------------------------------------------------

XmlNode::XmlNode(std::shared_ptr<XmlDocumentData> doc, pugi::xml_node node, pugi::xml_attribute attr)
    : doc_(std::move(doc)), node_(node), attr_(attr) {}

bool XmlNode::operator==(const XmlNode& other) const {
    // An element and its own attribute share node_ but differ in attr_, so they never compare
    // equal. Handles from different documents also differ.
    return doc_ == other.doc_ && node_ == other.node_ && attr_ == other.attr_;
}

XmlNodeType XmlNode::NodeType() const {
    // The attribute is tested first because an attribute handle also carries its owning element in
    // node_.
    if (attr_) return XmlNodeType::Attribute;
    switch (node_.type()) {
        case pugi::node_element: return XmlNodeType::Element;
        case pugi::node_pcdata: return XmlNodeType::Text;
        case pugi::node_cdata: return XmlNodeType::CData;
        case pugi::node_pi:
        // The XML declaration is reported as a processing instruction, as DOMs usually report it.
        case pugi::node_declaration: return XmlNodeType::ProcessingInstruction;
        case pugi::node_comment: return XmlNodeType::Comment;
        case pugi::node_document: return XmlNodeType::Document;
        case pugi::node_doctype: return XmlNodeType::DocumentType;
        default: return XmlNodeType::None;
    }
}

static std::string XmlNodeName(pugi::xml_node node, pugi::xml_attribute attr) {
    if (attr) return attr.name();
    switch (node.type()) {
        case pugi::node_pcdata: return "#text";
        case pugi::node_cdata: return "#cdata-section";
        case pugi::node_comment: return "#comment";
        case pugi::node_document: return "#document";
        case pugi::node_declaration: return "xml";
        case pugi::node_doctype: {
            std::string value = node.value();
            // The name is the doctype value up to the first space, tab, line break or "[": "html
            // PUBLIC ..." gives "html".
            return value.substr(0, value.find_first_of(" \t\r\n["));
        }
        default: return node.name();
    }
}

std::u16string XmlNode::NodeName() const { return Utf8ToWide(XmlNodeName(node_, attr_)); }
std::string XmlNode::NodeNameA() const { return Narrow(XmlNodeName(node_, attr_)); }
std::string XmlNode::NodeNameUtf8() const { return XmlNodeName(node_, attr_); }

static std::string NodeTextUtf8(pugi::xml_node node, pugi::xml_attribute attr) {
    if (attr) return attr.value();
    // Elements and the document yield the concatenated text of all their descendants; other nodes
    // yield their own value.
    if (node.type() == pugi::node_element || node.type() == pugi::node_document) {
        std::string text;
        AppendText(node, text);
        return text;
    }
    return node.value();
}

std::u16string XmlNode::Text() const { return Utf8ToWide(NodeTextUtf8(node_, attr_)); }
std::string XmlNode::TextA() const { return Narrow(NodeTextUtf8(node_, attr_)); }

static std::string NodeXmlUtf8(const XmlDocumentData* data, pugi::xml_node node, pugi::xml_attribute attr) {
    StringWriter writer;
    if (attr) {
        // Attributes are serialized by hand as name="value", escaping only &, < and ". Example:
        // a="x&y" becomes a="x&amp;y".
        std::string out = std::string(attr.name()) + "=\"";
        for (const char* p = attr.value(); *p; ++p) {
            switch (*p) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '"': out += "&quot;"; break;
                default: out += *p;
            }
        }
        return out + "\"";
    }
    if (node.type() == pugi::node_document) {
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            if (!data->IsDetached(child)) child.print(writer, "", kPrintOptions);
        return writer.text;
    }
    node.print(writer, "", kPrintOptions);
    return writer.text;
}

// A null handle gives empty text instead of calling into an empty document.
std::u16string XmlNode::Xml() const { return IsNull() ? u"" : Utf8ToWide(NodeXmlUtf8(doc_.get(), node_, attr_)); }
std::string XmlNode::XmlA() const { return IsNull() ? "" : Narrow(NodeXmlUtf8(doc_.get(), node_, attr_)); }

static pugi::xpath_query CompileXPath(const XmlText& xpath) {
    try {
        return pugi::xpath_query(xpath.Utf8().c_str());
    } catch (const std::exception& e) {
        // Syntax errors in the XPath become EXmlError with the E_FAIL code, the same as refused
        // DOM calls.
        throw EXmlError(std::string("XPath: ") + e.what(), kErrRefused);
    }
}

XmlNodeList XmlNode::SelectNodes(const XmlText& xpath) const {
    XmlNodeList list;
    if (IsNull()) return list;
    pugi::xpath_query query = CompileXPath(xpath);
    // An attribute context is passed together with its parent element, as pugixml's xpath_node
    // requires.
    pugi::xpath_node context = attr_ ? pugi::xpath_node(attr_, node_) : pugi::xpath_node(node_);
    pugi::xpath_node_set found;
    try {
        found = query.evaluate_node_set(context);
    } catch (const std::exception& e) {
        throw EXmlError(std::string("XPath: ") + e.what(), kErrRefused);
    }
    // The matches are sorted into document order before they are filtered.
    found.sort();
    // A match inside a waiting element is seen only from within that element.
    pugi::xml_node home = TopOf(node_);
    bool fromDetached = doc_->IsDetached(home);
    for (const pugi::xpath_node& hit : found) {
        // An attribute match is stored with its parent element in node_, which keeps handle
        // equality consistent with Attributes().
        pugi::xml_node owner = hit.attribute() ? hit.parent() : hit.node();
        // Filtering is skipped entirely while nothing is detached, which is the common case.
        if (!doc_->detached.empty()) {
            pugi::xml_node top = TopOf(owner);
            // From inside a waiting element, only matches under the same top-level node count.
            // From anywhere else, matches inside any waiting element are dropped.
            bool visible = fromDetached ? top == home : !doc_->IsDetached(top);
            if (!visible) continue;
        }
        list.nodes_.push_back(XmlNode(doc_, owner, hit.attribute()));
    }
    return list;
}

XmlNode XmlNode::SelectSingleNode(const XmlText& xpath) const {
    if (IsNull()) return {};
    // pugixml's first match can be used directly only when no match could be hidden; otherwise the
    // filtered list decides.
    if (doc_->detached.empty()) {
        pugi::xpath_query query = CompileXPath(xpath);
        pugi::xpath_node context = attr_ ? pugi::xpath_node(attr_, node_) : pugi::xpath_node(node_);
        pugi::xpath_node hit;
        try {
            hit = query.evaluate_node(context);
        } catch (const std::exception& e) {
            throw EXmlError(std::string("XPath: ") + e.what(), kErrRefused);
        }
        if (!hit) return {};
        return XmlNode(doc_, hit.attribute() ? hit.parent() : hit.node(), hit.attribute());
    }
    XmlNodeList all = SelectNodes(xpath);
    // An empty list gives a null handle through Item.
    return all.Item(0);
}

XmlNodeList XmlNode::ChildNodes() const {
    XmlNodeList list;
    if (IsNull() || attr_) return list;
    for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling())
        if (!doc_->IsDetached(child)) list.nodes_.push_back(XmlNode(doc_, child));
    return list;
}

// Builds the whole filtered list, so detached elements are not counted.
int XmlNode::ChildCount() const { return ChildNodes().Length(); }

XmlNodeList XmlNode::Attributes() const {
    XmlNodeList list;
    if (IsNull() || attr_ || node_.type() != pugi::node_element) return list;
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute())
        list.nodes_.push_back(XmlNode(doc_, node_, a));
    return list;
}

int XmlNode::AttributeCount() const {
    if (IsNull() || attr_ || node_.type() != pugi::node_element) return 0;
    // Counts the attributes by walking pugixml's attribute range, so the cost grows with their
    // number.
    return static_cast<int>(std::distance(node_.attributes_begin(), node_.attributes_end()));
}

XmlNode XmlNode::Attribute(int index) const {
    if (index < 0 || IsNull() || attr_ || node_.type() != pugi::node_element) return {};
    pugi::xml_attribute a = node_.first_attribute();
    // A linear walk; an index past the last attribute leaves a null and gives a null handle.
    for (int i = 0; a && i < index; ++i) a = a.next_attribute();
    return a ? XmlNode(doc_, node_, a) : XmlNode();
}

XmlNode XmlNode::AttributeNode(const XmlText& name) const {
    if (IsNull() || attr_ || node_.type() != pugi::node_element) return {};
    pugi::xml_attribute a = node_.attribute(name.Utf8().c_str());
    return a ? XmlNode(doc_, node_, a) : XmlNode();
}

// A missing attribute gives a null handle, whose text comes from pugixml's null node and is empty.
std::u16string XmlNode::GetAttribute(const XmlText& name) const { return AttributeNode(name).Text(); }
std::string XmlNode::GetAttributeA(const XmlText& name) const { return AttributeNode(name).TextA(); }

pugi::xml_node XmlNode::ElementOrRaise(const char* operation) const {
    if (IsNull() || attr_ || node_.type() != pugi::node_element)
        Refuse(std::string(operation) + ": the node is not an element");
    return node_;
}

void XmlNode::SetAttribute(const XmlText& name, const XmlText& value) {
    pugi::xml_node element = ElementOrRaise("setAttribute");
    if (!IsValidXmlName(name)) Refuse("setAttribute: '" + name.Utf8() + "' is not a valid name");
    // An existing attribute keeps its position and only its value changes; a new one is appended
    // after the others.
    pugi::xml_attribute a = element.attribute(name.Utf8().c_str());
    if (!a) a = element.append_attribute(name.Utf8().c_str());
    a.set_value(value.Utf8().c_str());
}

// Moves an element of `data`'s document below `parent` (an element or the document node).
static XmlNode MoveInto(const std::shared_ptr<XmlDocumentData>& data, pugi::xml_node parent,
                        const XmlNode& child, pugi::xml_node childNode, bool childIsAttribute) {
    // Attributes, text nodes and all other non-element nodes are refused before anything changes.
    if (child.IsNull() || childIsAttribute || childNode.type() != pugi::node_element)
        Refuse("appendChild: only elements can be appended");
    // The walk starts at parent itself, so appending an element to itself or to any of its
    // descendants is refused.
    for (pugi::xml_node up = parent; up; up = up.parent())
        if (up == childNode) Refuse("appendChild: a node cannot be moved below itself");
    // The node leaves the detached set before it moves. It stays the same node, so the set and
    // every handle to it still agree afterwards.
    data->detached.erase(childNode);
    pugi::xml_node moved = parent.append_move(childNode);
    // pugixml returns a null node when it refuses the insertion, for example for a target that
    // cannot hold children.
    if (!moved) Refuse("appendChild: the node cannot be inserted here");
    // The caller's handle is returned unchanged because the moved node keeps its identity.
    return child;
}

XmlNode XmlNode::AppendChild(const XmlNode& child) {
    pugi::xml_node parent = ElementOrRaise("appendChild");
    // Documents are compared by their shared data, so handles from two separate loads never mix.
    if (child.doc_ != doc_) Refuse("appendChild: the node belongs to another document");
    return MoveInto(doc_, parent, child, child.node_, static_cast<bool>(child.attr_));
}

XmlNode XmlNodeList::Item(int index) const {
    // An index out of range gives a null handle, never an exception.
    return index >= 0 && index < Length() ? nodes_[static_cast<size_t>(index)] : XmlNode();
}

// ---- XmlDocument ------------------------------------------------------------------------------

XmlDocument::XmlDocument() : data_(std::make_shared<XmlDocumentData>()) {}

// A handle with no document gets a new, empty XmlDocument.
XmlDocument XmlNode::OwnerDocument() const { return doc_ ? XmlDocument(doc_) : XmlDocument(); }

const XmlParseError& XmlDocument::ParseError() const { return data_->parseError; }

bool XmlDocument::Fail(int code, std::string reason) {
    // The tree is cleared, so a failed load never leaves part of a document visible; FilePos is 0
    // here.
    data_->doc.reset();
    data_->detached.clear();
    data_->parseError = {code, std::move(reason), 0};
    return false;
}

bool XmlDocument::Fail(int code, const std::string& reason, long offset) {
    // The offset is both appended to the reason text and stored in FilePos.
    Fail(code, reason + " (at offset " + std::to_string(offset) + ")");
    data_->parseError.FilePos = offset;
    return false;
}

bool XmlDocument::Parse(const void* data, size_t size, pugi::xml_encoding encoding) {
    // The tree is about to be replaced, so entries in the old detached set would refer to nodes
    // that are gone.
    data_->detached.clear();
    // pugixml keeps UTF-8 bytes as they come: text in another code page would load as garbage.
    if (encoding == pugi::encoding_utf8) {
        // Only input handed over as UTF-8 is checked; pugixml itself converts UTF-16 and Latin-1
        // input.
        size_t bad = InvalidUtf8Offset(data, size);
        if (bad != std::string::npos)
            return Fail(kErrInvalidUtf8, "Invalid UTF-8 text; the document declares no other encoding",
                        static_cast<long>(bad));
    }
    pugi::xml_parse_result result = data_->doc.load_buffer(data, size, kParseOptions, encoding);
    if (!result)
        return Fail(static_cast<int>(result.status), result.description(), static_cast<long>(result.offset));
    // The tree is fully loaded before the depth check, and Fail then discards it. The offset
    // refers to the buffer passed to Parse, which for converted code-page text is its UTF-8 form.
    if (pugi::xml_node deep = TooDeepElement(data_->doc))
        return Fail(kErrTooDeep, "Elements are nested more than " + std::to_string(kMaxDepth) + " levels deep",
                    static_cast<long>(deep.offset_debug()));
    // A successful load resets the error left by any earlier failure.
    data_->parseError = {};
    return true;
}

bool XmlDocument::Load(const std::string& path) {
    std::optional<std::string> bytes = ReadFileInOneGo(path);
    // Any failure to read the file is reported as pugixml's file-not-found status, with the path
    // appended to the message.
    if (!bytes) return Fail(pugi::status_file_not_found, "The system cannot locate the object specified: " + path);
    return LoadBytes(*bytes);
}

bool XmlDocument::LoadBytes(const std::string& bytes) {
    // The order matters: UTF-16 detection comes first and lets pugixml choose the byte order, and
    // a UTF-8 mark overrides whatever the declaration says.
    if (HasUtf16Signature(bytes)) return Parse(bytes.data(), bytes.size(), pugi::encoding_auto);
    if (HasUtf8Signature(bytes)) return Parse(bytes.data(), bytes.size(), pugi::encoding_utf8);
    std::string declared = DeclaredEncoding(bytes);
    int codePage = CodePageOfEncoding(declared);
    // UTF-8, ASCII, no declaration and a UTF-16 declaration without a mark all take this path, so
    // their bytes are checked as UTF-8.
    if (codePage == 65001) return Parse(bytes.data(), bytes.size(), pugi::encoding_utf8);
    if (codePage == 28591) return Parse(bytes.data(), bytes.size(), pugi::encoding_latin1);
    // Example: encoding="koi8-r" maps to 0 and is refused with code 100, while "gbk" reaches 936
    // and, if supported, is converted below.
    if (codePage == 0 || !IsCodePageSupported(codePage))
        return Fail(kErrUnsupportedEncoding, "System does not support the specified encoding: " + declared);
    // The converted text still declares its original encoding, but Parse passes encoding_utf8
    // explicitly, which is what pugixml then uses.
    std::string utf8 = AnsiToUtf8(bytes, codePage);
    return Parse(utf8.data(), utf8.size(), pugi::encoding_utf8);
}

bool XmlDocument::LoadXml(const std::string& text, int codePage) {
    // The text is converted from the given code page to UTF-8 whatever its declaration says.
    std::string utf8 = AnsiToUtf8(text, codePage);
    return Parse(utf8.data(), utf8.size(), pugi::encoding_utf8);
}

bool XmlDocument::LoadXml(const std::u16string& text) {
    // The size is given in bytes, and the text is parsed as UTF-16 in native byte order.
    return Parse(text.data(), text.size() * sizeof(char16_t), pugi::encoding_utf16);
}

XmlNode XmlDocument::DocumentElement() const {
    // Returns the first top-level element that is not waiting to be placed, or a null handle.
    for (pugi::xml_node child = data_->doc.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && !data_->IsDetached(child)) return XmlNode(data_, child);
    return {};
}

XmlNode XmlDocument::Node() const { return XmlNode(data_, data_->doc); }

XmlNode XmlDocument::CreateElement(const XmlText& name) {
    if (!IsValidXmlName(name)) Refuse("createElement: '" + name.Utf8() + "' is not a valid name");
    // The element is created at the document's top level, the only place pugixml allows an
    // unparented node, and is hidden at once.
    pugi::xml_node element = data_->doc.append_child(name.Utf8().c_str());
    data_->detached.insert(element);
    return XmlNode(data_, element);
}

XmlNode XmlDocument::AppendChild(const XmlNode& child) {
    if (child.doc_ != data_) Refuse("appendChild: the node belongs to another document");
    XmlNode root = DocumentElement();
    // Appending the current root again is allowed and simply moves it to the end of the document's
    // children; any other element is refused while a root exists.
    if (root && !(root == child)) Refuse("appendChild: only one top level element is allowed in a document");
    return MoveInto(data_, data_->doc, child, child.node_, static_cast<bool>(child.attr_));
}

// Serializes the document node, so detached elements are left out.
std::u16string XmlDocument::Xml() const { return Node().Xml(); }
std::string XmlDocument::XmlA() const { return Node().XmlA(); }

}  // namespace krv
