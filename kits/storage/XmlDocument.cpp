#include "kits/storage/XmlDocument.h"

#include <cstdint>
#include <libxml/parser.h>
#include <mutex>

#include "kits/support/Errors.h"

namespace
{

struct XmlStringFreer {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlString = std::unique_ptr<xmlChar, XmlStringFreer>;

struct ParserFreer {
    void operator()(xmlParserCtxt* parser) const { xmlFreeParserCtxt(parser); }
};
using ParserPtr = std::unique_ptr<xmlParserCtxt, ParserFreer>;

// Entities stop the parse: none may grow into a billion laughs, reach outside the text,
// or stand for text that a reader of the tree would not see.
void StopParser(void* context)
{
    auto* parser = static_cast<xmlParserCtxt*>(context);
    *static_cast<bool*>(parser->_private) = true;
    xmlStopParser(parser);
}

void RefuseDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    StopParser(context);
}

// A reference left unresolved, which only a document with an external subset may hold.
void RefuseReference(void* context, const xmlChar*)
{
    StopParser(context);
}

// Never loading the external subset, substituting entities or reaching the network; no
// XML_PARSE_HUGE, so that libxml2's own limits stay.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

} // namespace

status_t ParseXmlDocument(const std::string& text, XmlDocumentPtr* document)
{
    // libxml2 wants its first initialisation done once, before threads race to it.
    static std::once_flag initialized;
    std::call_once(initialized, xmlInitParser);
    if (text.size() > size_t(INT32_MAX))
        return B_BAD_DATA;
    ParserPtr parser(xmlNewParserCtxt());
    if (parser == nullptr)
        return B_NO_MEMORY;
    // A stopped parse may still hand back a document that looks well-formed.
    bool refused = false;
    parser->_private = &refused;
    parser->sax->entityDecl = RefuseDeclaration;
    parser->sax->reference = RefuseReference;
    XmlDocumentPtr parsed(xmlCtxtReadMemory(parser.get(), text.data(), int(text.size()), nullptr,
                                            nullptr, kParseOptions));
    if (parsed == nullptr || refused || !parser->wellFormed || !parser->nsWellFormed)
        return B_BAD_DATA;
    *document = std::move(parsed);
    return B_OK;
}

status_t ComposeXmlDocument(const xmlDoc* document, std::string* text)
{
    xmlChar* bytes = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(const_cast<xmlDoc*>(document), &bytes, &size, "UTF-8");
    XmlString owned(bytes);
    if (owned == nullptr || size < 0)
        return B_NO_MEMORY;
    text->assign(reinterpret_cast<const char*>(bytes), size_t(size));
    return B_OK;
}

std::string XmlToString(const xmlChar* text)
{
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

bool IsXmlElement(const xmlNode* node, const char* space, const char* name)
{
    return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
           xmlStrEqual(node->ns->href, XmlText(space)) && xmlStrEqual(node->name, XmlText(name));
}

std::optional<std::string> XmlAttribute(const xmlNode* element, const char* name)
{
    XmlString value(xmlGetNoNsProp(element, XmlText(name)));
    if (value == nullptr)
        return std::nullopt;
    return XmlToString(value.get());
}

std::string XmlContent(const xmlNode* node)
{
    XmlString text(xmlNodeGetContent(node));
    return XmlToString(text.get());
}
