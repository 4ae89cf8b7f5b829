#include "DaxelPlatform/Documents/MarkupText.hpp"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace daxel::MarkupText {

namespace {

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

const char* nameOf(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

bool nameIs(const xmlNode* n, const char* name) { return n->name && std::strcmp(nameOf(n), name) == 0; }

/// The element's namespace prefix as the document wrote it ("w", "text"), empty without one.
bool inNamespace(const xmlNode* n, const char* prefix) {
    return n->ns && n->ns->prefix && std::strcmp(reinterpret_cast<const char*>(n->ns->prefix), prefix) == 0;
}

void appendContent(std::string& out, const xmlNode* n) {
    if (n->content) out += reinterpret_cast<const char*>(n->content);
}

// MARK: HTML

constexpr std::array<const char*, 9> hiddenElements = {"script", "style", "head", "noscript", "template",
                                                        "title", "meta", "link", "object"};
constexpr std::array<const char*, 28> blockElements = {
    "p", "div", "li", "ul", "ol", "h1", "h2", "h3", "h4", "h5", "h6", "tr", "table", "section",
    "article", "header", "footer", "blockquote", "pre", "dd", "dt", "dl", "address", "aside", "nav",
    "figure", "figcaption", "hr"};

template <std::size_t N>
bool oneOf(const xmlNode* n, const std::array<const char*, N>& names) {
    for (auto* name : names)
        if (nameIs(n, name)) return true;
    return false;
}

struct HTMLWriter {
    std::string out;
    bool pendingSpace = false;

    void lineBreak() {
        pendingSpace = false;
        while (!out.empty() && out.back() == ' ') out.pop_back();
        if (!out.empty() && out.back() != '\n') out += '\n';
    }

    void text(const char* s, bool preformatted) {
        if (preformatted) {
            out += s;
            return;
        }
        for (const char* p = s; *p; ++p) {
            const char c = *p;
            if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
                pendingSpace = true;
                continue;
            }
            if (pendingSpace && !out.empty() && out.back() != '\n') out += ' ';
            pendingSpace = false;
            out += c;
        }
    }

    void walk(const xmlNode* node, bool preformatted) {
        for (const xmlNode* n = node; n; n = n->next) {
            if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
                if (n->content) text(reinterpret_cast<const char*>(n->content), preformatted);
                continue;
            }
            if (n->type != XML_ELEMENT_NODE) continue;
            if (oneOf(n, hiddenElements)) continue;
            if (nameIs(n, "br")) {
                out += '\n';
                pendingSpace = false;
                continue;
            }
            const bool block = oneOf(n, blockElements);
            if (block) lineBreak();
            if (nameIs(n, "td") || nameIs(n, "th")) {
                if (!out.empty() && out.back() != '\n') out += '\t';
                pendingSpace = false;
            }
            walk(n->children, preformatted || nameIs(n, "pre"));
            if (block) lineBreak();
        }
    }
};

// MARK: Office documents

struct OfficeWriter {
    std::string out;
    bool docx = true;

    void walk(const xmlNode* node) {
        for (const xmlNode* n = node; n; n = n->next) {
            if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
                // Only the text runs of a DOCX hold text; in an ODT every text node of a
                // paragraph does.
                if (!docx && n->parent && n->parent->type == XML_ELEMENT_NODE && inNamespace(n->parent, "text"))
                    appendContent(out, n);
                continue;
            }
            if (n->type != XML_ELEMENT_NODE) continue;
            if (docx) walkWord(n);
            else walkOpenDocument(n);
        }
    }

    void walkWord(const xmlNode* n) {
        if (!inNamespace(n, "w")) {
            walk(n->children);
            return;
        }
        if (nameIs(n, "t")) {
            for (const xmlNode* c = n->children; c; c = c->next)
                if (c->type == XML_TEXT_NODE) appendContent(out, c);
        } else if (nameIs(n, "tab")) {
            out += '\t';
        } else if (nameIs(n, "br") || nameIs(n, "cr")) {
            out += '\n';
        } else if (nameIs(n, "instrText") || nameIs(n, "delText")) {
            // field codes and deleted text are not shown
        } else {
            walk(n->children);
            if (nameIs(n, "p")) out += '\n';
        }
    }

    void walkOpenDocument(const xmlNode* n) {
        if (inNamespace(n, "office") && (nameIs(n, "annotation") || nameIs(n, "meta"))) return;
        if (!inNamespace(n, "text")) {
            walk(n->children);
            return;
        }
        if (nameIs(n, "s")) {
            int count = 1;
            if (xmlChar* c = xmlGetProp(n, reinterpret_cast<const xmlChar*>("c"))) {
                count = std::atoi(reinterpret_cast<const char*>(c));
                xmlFree(c);
            }
            out.append(static_cast<std::size_t>(count < 1 ? 1 : count > 1000 ? 1000 : count), ' ');
        } else if (nameIs(n, "tab")) {
            out += '\t';
        } else if (nameIs(n, "line-break")) {
            out += '\n';
        } else if (nameIs(n, "note-citation") || nameIs(n, "tracked-changes")) {
            // not part of the running text
        } else {
            walk(n->children);
            if (nameIs(n, "p") || nameIs(n, "h")) out += '\n';
        }
    }
};

// Strict XML without the network, without entity expansion or external DTDs.
Doc parseXML(std::string_view xml) {
    return Doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
}

std::optional<std::string> officeText(std::string_view xml, bool docx) {
    if (xml.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    Doc doc = parseXML(xml);
    if (!doc) return std::nullopt;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) return std::nullopt;
    OfficeWriter writer;
    writer.docx = docx;
    writer.walk(root);
    return writer.out;
}

}  // namespace

std::optional<std::string> htmlVisibleText(std::string_view html) {
    if (html.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    Doc doc(htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, nullptr,
                           HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER |
                               HTML_PARSE_NOIMPLIED));
    if (!doc) return std::nullopt;
    HTMLWriter writer;
    writer.walk(doc->children, false);
    return writer.out;
}

std::optional<std::string> wordprocessingText(std::string_view xml) { return officeText(xml, true); }

std::optional<std::string> openDocumentText(std::string_view xml) { return officeText(xml, false); }

}  // namespace daxel::MarkupText
