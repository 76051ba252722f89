// libxml2 documents for the kits: owned, read so that no file can do harm, written back
// as UTF-8. Kit-internal.
#pragma once

#include <libxml/tree.h>
#include <memory>
#include <optional>
#include <string>

#include "kits/support/SupportDefs.h"

struct XmlDocumentFreer {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using XmlDocumentPtr = std::unique_ptr<xmlDoc, XmlDocumentFreer>;

// Parses `text` into `document`. B_BAD_DATA for text that is not well-formed XML with
// namespaces, and for any that declares an entity or refers to one it does not declare:
// nothing is ever expanded, loaded from a file or the network, or included. libxml2's
// limits on nesting depth and text sizes hold. B_NO_MEMORY when libxml2 runs out.
status_t ParseXmlDocument(const std::string& text, XmlDocumentPtr* document);

// The document as UTF-8 text with its XML declaration, each node as it is in the tree.
status_t ComposeXmlDocument(const xmlDoc* document, std::string* text);

// Conversions between libxml2's strings and ours.
inline const xmlChar* XmlText(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}
std::string XmlToString(const xmlChar* text);

// Whether the node is the element `name` of the namespace `space`.
bool IsXmlElement(const xmlNode* node, const char* space, const char* name);
// The element's attribute of no namespace, if it has it.
std::optional<std::string> XmlAttribute(const xmlNode* element, const char* name);
// The text of the node and all below it.
std::string XmlContent(const xmlNode* node);
