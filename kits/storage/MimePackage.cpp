// Sections: helpers on the layout of the tree; putting our fields into an entry; reading
// and writing; the entry and our fields in it.
#include "kits/storage/MimePackage.h"

#include <cstring>

#include "kits/storage/FileSaver.h"
#include "kits/storage/MimeNames.h"
#include "kits/support/Errors.h"

namespace
{

// ---- Helpers on the layout of the tree

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool IsBlank(const xmlNode* node)
{
    return node != nullptr && node->type == XML_TEXT_NODE && node->content != nullptr &&
           strspn(reinterpret_cast<const char*>(node->content), " \t\r\n") ==
               strlen(reinterpret_cast<const char*>(node->content));
}

void DeleteNode(xmlNode* node)
{
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

// Removes the node and the blank text that indents it.
void DeleteIndented(xmlNode* node)
{
    if (IsBlank(node->prev))
        DeleteNode(node->prev);
    DeleteNode(node);
}

// The line break and blanks that indent `node`, if blank text before it holds them.
std::optional<std::string> IndentationOf(const xmlNode* node)
{
    if (!IsBlank(node->prev))
        return std::nullopt;
    std::string blank = XmlToString(node->prev->content);
    size_t lineBreak = blank.rfind('\n');
    if (lineBreak == std::string::npos)
        return std::nullopt;
    return blank.substr(lineBreak);
}

// The indentation of a child of `parent`: that of its first element child, else one
// step more than `parent`'s own.
std::string ChildIndentation(const xmlNode* parent)
{
    for (const xmlNode* child = parent->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            if (std::optional<std::string> indentation = IndentationOf(child))
                return *indentation;
            break;
        }
    }
    return IndentationOf(parent).value_or("\n") + "  ";
}

// Puts `indentation` before the node, unless text is there already: text nodes are
// never made neighbours, so that libxml2 never merges one into another.
status_t IndentNode(xmlNode* node, const std::string& indentation)
{
    if (node->prev != nullptr && node->prev->type == XML_TEXT_NODE)
        return B_OK;
    xmlNode* text = xmlNewDocText(node->doc, XmlText(indentation.c_str()));
    if (text == nullptr)
        return B_NO_MEMORY;
    xmlAddPrevSibling(node, text);
    return B_OK;
}

// ---- Putting our fields into an entry

// Puts new elements one after another where our fields go in an entry, and lists them.
// Each is in the document as soon as it is made, so the document owns it.
class FieldInserter
{
public:
    FieldInserter(xmlNode* entry, xmlNode* anchor, std::vector<xmlNode*>* nodes)
        : fEntry(entry), fAfter(anchor), fBefore(anchor != nullptr ? nullptr : entry->children),
          fIndentation(ChildIndentation(entry)), fWasEmpty(entry->children == nullptr),
          fNodes(nodes)
    {
    }

    // A new element of `space`; `declare` gives it a declaration of its own of `space`'s
    // prefix for that namespace. Null when memory ran out.
    xmlNode* Add(xmlNs* space, const char* name, const char* declare = nullptr)
    {
        xmlNode* node = xmlNewDocNode(fEntry->doc, space, XmlText(name), nullptr);
        if (node == nullptr)
            return nullptr;
        if (fAfter != nullptr)
            fAfter = xmlAddNextSibling(fAfter, node);
        else if (fBefore != nullptr)
            xmlAddPrevSibling(fBefore, node);
        else
            xmlAddChild(fEntry, node);
        fNodes->push_back(node);
        if (declare != nullptr) {
            xmlNs* local = xmlNewNs(node, XmlText(declare), space->prefix);
            if (local == nullptr)
                return nullptr;
            xmlSetNs(node, local);
        }
        return node;
    }

    // Indents what was added, closing an entry that was empty on a line of its own.
    status_t Indent()
    {
        for (xmlNode* node : *fNodes) {
            if (IndentNode(node, fIndentation) != B_OK)
                return B_NO_MEMORY;
        }
        if (fWasEmpty && !fNodes->empty()) {
            std::string outer = fIndentation.substr(0, fIndentation.size() - 2);
            xmlNode* end = xmlNewDocText(fEntry->doc, XmlText(outer.c_str()));
            if (end == nullptr)
                return B_NO_MEMORY;
            xmlAddChild(fEntry, end);
        }
        return B_OK;
    }

private:
    xmlNode* fEntry;
    xmlNode* fAfter;
    xmlNode* fBefore;
    std::string fIndentation;
    bool fWasEmpty;
    std::vector<xmlNode*>* fNodes;
};

bool AddText(xmlNode* element, const std::string& text)
{
    xmlNode* node = xmlNewDocText(element->doc, XmlText(text.c_str()));
    if (node == nullptr)
        return false;
    xmlAddChild(element, node);
    return true;
}

} // namespace

// ---- Reading and writing

MimePackage::MimePackage(const std::string& type, XmlDocumentPtr document)
    : fType(type), fDocument(std::move(document))
{
}

MimePackage::MimePackage(const std::string& type) : fType(type)
{
    std::string text =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mime-info xmlns=\"") +
        kFreedesktopMimeNamespace + "\" xmlns:tvk=\"" + kOurMimeNamespace + "\">\n</mime-info>\n";
    ParseXmlDocument(text, &fDocument);
}

status_t MimePackage::Read(const std::string& path, const std::string& type, MimePackage* package)
{
    std::string text;
    status_t status = ReadFileWithin(path, kMaxMimePackageSize, &text);
    if (status != B_OK)
        return status;
    XmlDocumentPtr document;
    status = ParseXmlDocument(text, &document);
    if (status != B_OK)
        return status;
    if (!IsXmlElement(xmlDocGetRootElement(document.get()), kFreedesktopMimeNamespace, "mime-info"))
        return B_BAD_DATA;
    MimePackage read(type, std::move(document));
    read.TakeOutFields();
    if (read.HasEntry()) {
        status = read.WriteFields();
        if (status != B_OK)
            return status;
    }
    *package = std::move(read);
    return B_OK;
}

status_t MimePackage::Compose(std::string* text) const
{
    if (fDocument == nullptr)
        return B_NO_INIT;
    return ComposeXmlDocument(fDocument.get(), text);
}

status_t MimePackage::Write(const std::string& path) const
{
    std::string text;
    status_t status = Compose(&text);
    if (status != B_OK)
        return status;
    if (text.size() > kMaxMimePackageSize)
        return B_BAD_DATA;
    return SaveFile(path, text);
}

// ---- The entry and our fields in it

bool MimePackage::IsEntry(const xmlNode* node) const
{
    if (!IsXmlElement(node, kFreedesktopMimeNamespace, "mime-type"))
        return false;
    std::optional<std::string> type = XmlAttribute(node, "type");
    return type && EqualsIgnoringCase(*type, fType);
}

bool MimePackage::HoldsOthers() const
{
    const xmlNode* root = fDocument ? xmlDocGetRootElement(fDocument.get()) : nullptr;
    for (const xmlNode* child = root ? root->children : nullptr; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && !IsEntry(child))
            return true;
    }
    return false;
}

void MimePackage::RemoveEntry()
{
    xmlNode* root = fDocument ? xmlDocGetRootElement(fDocument.get()) : nullptr;
    for (xmlNode* child = root ? root->children : nullptr; child != nullptr;) {
        xmlNode* next = child->next;
        if (IsEntry(child))
            DeleteIndented(child);
        child = next;
    }
    fEntry = nullptr;
    fAnchor = nullptr;
    fFieldNodes.clear();
    for (auto& text : fTexts)
        text.reset();
    fGlobs.clear();
}

// Finds the entry and takes our fields out of it, remembering where the first was.
void MimePackage::TakeOutFields()
{
    xmlNode* root = xmlDocGetRootElement(fDocument.get());
    for (xmlNode* child = root->children; child != nullptr && fEntry == nullptr;
         child = child->next) {
        if (IsEntry(child))
            fEntry = child;
    }
    if (fEntry == nullptr)
        return;
    bool found = false;
    for (xmlNode* node = fEntry->children; node != nullptr;) {
        xmlNode* next = node->next;
        std::optional<std::string>* text = nullptr;
        if (IsXmlElement(node, kFreedesktopMimeNamespace, "comment") && node->properties == nullptr)
            text = &fTexts[kShortDescription];
        else if (IsXmlElement(node, kOurMimeNamespace, "long-description"))
            text = &fTexts[kLongDescription];
        else if (IsXmlElement(node, kOurMimeNamespace, "preferred-app") &&
                 XmlAttribute(node, "verb").value_or("open") == "open")
            text = &fTexts[kPreferredApp];

        bool ours = false;
        if (text != nullptr && !*text) {
            *text = XmlContent(node);
            ours = true;
        } else if (IsXmlElement(node, kFreedesktopMimeNamespace, "glob")) {
            std::string pattern = XmlAttribute(node, "pattern").value_or("");
            Glob glob{pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 ? pattern.substr(2)
                                                                             : "",
                      {}};
            ours = IsValidMimeExtension(glob.extension);
            for (const xmlAttr* a = node->properties; ours && a != nullptr; a = a->next) {
                ours = a->ns == nullptr;
                std::string name = XmlToString(a->name);
                glob.attributes.emplace_back(name, XmlAttribute(node, name.c_str()).value_or(""));
            }
            if (ours)
                fGlobs.push_back(std::move(glob));
        }
        if (ours) {
            if (!found)
                fAnchor = IsBlank(node->prev) ? node->prev->prev : node->prev;
            found = true;
            DeleteIndented(node);
        }
        node = next;
    }
}

// Appends an empty entry for the type to the root, indented as its other children.
status_t MimePackage::AddEntry()
{
    if (fEntry != nullptr)
        return B_OK;
    xmlNode* root = xmlDocGetRootElement(fDocument.get());
    std::string indentation = ChildIndentation(root);
    xmlNode* entry = xmlNewDocNode(fDocument.get(), root->ns, XmlText("mime-type"), nullptr);
    if (entry == nullptr)
        return B_NO_MEMORY;
    if (IsBlank(root->last)) {
        xmlAddPrevSibling(root->last, entry);
    } else {
        xmlAddChild(root, entry);
        xmlNode* end = xmlNewDocText(fDocument.get(), XmlText("\n"));
        if (end == nullptr)
            return B_NO_MEMORY;
        xmlAddChild(root, end);
    }
    fEntry = entry;
    fAnchor = nullptr;
    if (xmlNewProp(entry, XmlText("type"), XmlText(fType.c_str())) == nullptr)
        return B_NO_MEMORY;
    return IndentNode(entry, indentation);
}

// Replaces our fields in the entry with what this object holds.
status_t MimePackage::WriteFields()
{
    if (fDocument == nullptr)
        return B_NO_INIT;
    status_t status = AddEntry();
    if (status != B_OK)
        return status;
    for (xmlNode* node : fFieldNodes)
        DeleteIndented(node);
    fFieldNodes.clear();

    // Our prefix where it means our namespace. Where it is free it is declared on the
    // entry, so that it goes with the entry; where another namespace has it, on each of
    // our elements, so that no other element changes its namespace.
    xmlNs* ours = xmlSearchNs(fDocument.get(), fEntry, XmlText("tvk"));
    bool declareOnEach = ours != nullptr && !xmlStrEqual(ours->href, XmlText(kOurMimeNamespace));
    if (ours == nullptr && (fTexts[kLongDescription] || fTexts[kPreferredApp])) {
        ours = xmlNewNs(fEntry, XmlText(kOurMimeNamespace), XmlText("tvk"));
        if (ours == nullptr)
            return B_NO_MEMORY;
    }

    FieldInserter inserter(fEntry, fAnchor, &fFieldNodes);
    struct TextField {
        Field field;
        const char* name;
        bool ourSpace;
    };
    for (auto [field, name, ourSpace] : {TextField{kShortDescription, "comment", false},
                                         TextField{kLongDescription, "long-description", true},
                                         TextField{kPreferredApp, "preferred-app", true}}) {
        if (!fTexts[field])
            continue;
        xmlNode* node = inserter.Add(ourSpace ? ours : fEntry->ns, name,
                                     ourSpace && declareOnEach ? kOurMimeNamespace : nullptr);
        if (node == nullptr || !AddText(node, *fTexts[field]) ||
            (field == kPreferredApp &&
             xmlNewProp(node, XmlText("verb"), XmlText("open")) == nullptr))
            return B_NO_MEMORY;
    }
    for (const Glob& glob : fGlobs) {
        xmlNode* node = inserter.Add(fEntry->ns, "glob");
        if (node == nullptr)
            return B_NO_MEMORY;
        for (const auto& [name, value] : glob.attributes) {
            if (xmlNewProp(node, XmlText(name.c_str()), XmlText(value.c_str())) == nullptr)
                return B_NO_MEMORY;
        }
    }
    return inserter.Indent();
}

std::vector<std::string> MimePackage::Extensions() const
{
    std::vector<std::string> extensions;
    for (const Glob& glob : fGlobs)
        extensions.push_back(glob.extension);
    return extensions;
}

status_t MimePackage::Set(Field field, const std::optional<std::string>& text)
{
    fTexts[field] = text;
    return WriteFields();
}

status_t MimePackage::SetExtensions(const std::vector<std::string>& extensions)
{
    std::vector<Glob> globs;
    for (const std::string& extension : extensions) {
        Glob glob{extension, {{"pattern", "*." + extension}}};
        for (Glob& old : fGlobs) {
            if (old.extension == extension && !old.attributes.empty()) {
                glob.attributes = std::move(old.attributes);
                old.attributes.clear();
                break;
            }
        }
        globs.push_back(std::move(glob));
    }
    fGlobs = std::move(globs);
    return WriteFields();
}
