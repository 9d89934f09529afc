// Web-service calls and the small XML toolkit the notification and batch forms share: calling an
// operation through the web-service library, repairing the head of an XML text so that it parses
// as GB text with the "stdd" entity known, and a few DOM operations.
//
// Texts are narrow in the system code page. XML never reaches outside the text: no external DTD or
// entity is loaded and entity references other than the predefined ones read back as written.
#pragma once

#include <string>
#include <vector>

#include "platform/XmlDom.h"

namespace krv {

// The fixed head texts.
inline constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";
inline constexpr const char* kXmlDocType = "<!DOCTYPE SC[<!ENTITY stdd \"&amp;stdd;\">]>";
inline constexpr const char* kXmlEncodingAttr = " encoding=\"GB2312\"";

// Calls `operation` of the service at `address` with `request` through the web-service library
// and puts the answer text in `answer`: its lines, each followed by CR LF. The answer travels
// through a temporary file "~Tovan_<yyyymmddhhnnsszzz>.tmp" in a private folder of the temporary
// folder; both are gone when this returns. Without the library or its export the answer is empty
// and nothing is reported. An error of the library passes to the caller; an answer file it did not
// write raises EInOutError. When the program's last argument is "T" (any case) a message pauses
// each call first, so that a debugger can be attached.
void InvokeWebService(const std::string& address, const std::string& operation,
                      const std::string& request, std::string& answer);

// The answer file's text as lines (split at CR LF, LF or CR; a leading UTF-8 mark dropped), each
// followed by CR LF.
std::string JoinAnswerLines(const std::string& fileText);

// Whether the program's arguments ask for the pause before each web-service call.
bool WantsWebServicePause(const std::vector<std::string>& programArguments);

// The text with a GB2312 declaration and the "stdd" document type: a declaration is added when
// missing, its encoding only when it names none, and the document type only when none precedes
// the root element. A leading UTF-8 mark is dropped.
std::string NormaliseXmlHeader(const std::string& text);

// A new, empty document (nothing is ever validated).
XmlDocument NewXmlDocument();
// A document loaded from the text (its declared encoding ignored); empty when it does not parse.
XmlDocument LoadXmlDocument(const std::string& text);
// NormaliseXmlHeader, then LoadXmlDocument.
XmlDocument LoadXmlText(const std::string& text);

// The first node matching the XPath `path` below `node`; when there is none and `create` is set, a
// new element named `path` appended to `node`; otherwise no node. A bad path or name raises
// EXmlError.
XmlNode FindOrAddNode(XmlNode node, const std::string& path, bool create);
// The attribute's value, "" when it is missing.
std::string GetXmlAttr(const XmlNode& element, const std::string& name);
// Raises EXmlError for a node that is no element or a bad name.
void SetXmlAttr(XmlNode element, const std::string& name, const std::string& value);

// The value with the characters that would end or break a double-quoted attribute (& < > ")
// written as entities, for XML texts put together by hand.
std::string EscapeXmlAttribute(const std::string& value);

}  // namespace krv
