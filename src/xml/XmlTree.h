#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class InputSource;
class XMLEntityResolver;
XERCES_CPP_NAMESPACE_END

class XmlTree;

/// One element of an `XmlTree`: names, attributes, element children and, for an element
/// without element children, its character data. The accessors are named like their DOM
/// counterparts. Owned by its tree; valid while the tree lives.
class XmlElement {
public:
    /// The qualified name as written ("ka:p").
    const char16_t* getNodeName() const { return qname_; }
    const char16_t* getLocalName() const { return localName_; }
    /// The namespace URI; the empty string when the element has none. Never null.
    const char16_t* getNamespaceURI() const { return namespace_; }
    const XmlElement* getFirstElementChild() const { return firstChild_; }
    const XmlElement* getNextElementSibling() const { return nextSibling_; }
    /// The value of the attribute with that (unprefixed) name; null when absent.
    const char16_t* getAttribute(const char16_t* name) const;
    /// The character data of an element without element children (text and CDATA joined);
    /// empty for an element with element children.
    std::u16string_view getText() const { return text_; }
    /// Moves the character data out, for a reader that takes each leaf's text once: the
    /// element's text is empty afterwards. Saves holding a large document's text twice.
    std::u16string takeText() const {
        std::u16string text;
        text.swap(text_);
        return text;
    }

private:
    friend class XmlTree;
    struct Attribute {
        const char16_t* name;
        const char16_t* value;
    };
    const char16_t* qname_ = u"";
    const char16_t* localName_ = u"";
    const char16_t* namespace_ = u"";
    XmlElement* firstChild_ = nullptr;
    XmlElement* nextSibling_ = nullptr;
    const Attribute* attributes_ = nullptr;
    std::uint32_t attributeCount_ = 0;
    mutable std::u16string text_;
};

/// A compact, read-only element tree of one XML document, built by a validating streaming parse
/// against the schemas its resolver builds in. Made for reading large project files: it holds
/// only elements, attributes and the text of leaf elements (white space between elements is
/// dropped), with names shared and strings packed in large blocks, so it takes a fraction of a
/// DOM's memory and time.
///
/// Same safety as `XmlLoader`: nothing outside the program is read, no DTD, entity expansion
/// limited. The XML library must be initialised. One thread at a time.
class XmlTree {
public:
    /// `resolver` is not owned and must outlive the tree.
    explicit XmlTree(xercesc::XMLEntityResolver& resolver);
    ~XmlTree();
    XmlTree(const XmlTree&) = delete;
    XmlTree& operator=(const XmlTree&) = delete;

    /// Reads the file as raw bytes in pieces, turns every control character that XML 1.0
    /// forbids (other than NUL) into a space at the same position (a character of the file's
    /// encoding, UTF-16 and UTF-32 included, never a byte of one), parses and validates. True when
    /// the document is well-formed and valid; otherwise false with `getLastError` telling the first
    /// problem in one line (and no tree).
    bool importFile(const std::filesystem::path& path);
    /// The same for text in memory (no control-character cleaning).
    bool importString(std::string_view xml);
    /// The same for text read in pieces: `read` fills at most `size` bytes and returns how
    /// many, 0 at the end (no control-character cleaning). Whatever `read` raises ends the
    /// import with that error.
    using Reader = std::function<std::size_t(char* buffer, std::size_t size)>;
    bool importReader(const Reader& read);
    /// Namespace and location pairs ("urn:x loc urn:y loc") whose schemas apply to documents
    /// that name no schema location themselves; the resolver supplies each grammar by its
    /// namespace.
    void setExternalSchemaLocation(std::u16string_view locations);
    /// Off: the document is only checked to be well-formed (namespaces still processed), for a
    /// reader that validates it separately, say on another thread at the same time. Attribute
    /// values then come as the document writes them, without the whitespace folding a value's
    /// schema type calls for. On by default.
    void setValidating(bool validating);
    /// Called during every later `importFile` each time the parser has taken in another piece
    /// of the file, with the bytes taken in so far and the file's size when it was opened (for
    /// a progress). Whatever it raises ends the import with that error. Empty: nothing.
    using ReadProgress = std::function<void(std::size_t read, std::size_t size)>;
    void setReadProgress(ReadProgress onRead);

    /// The document element; null before a successful import.
    const XmlElement* getRootElement() const;
    const std::string& getLastError() const;
    /// Whether the last import was refused for holding more namespace declarations than the
    /// reader takes (a limit, not a damaged document).
    bool refusedNamespaces() const;

    /// Builds the tree from the parser's events (internal).
    struct Builder;

private:
    bool parse(const xercesc::InputSource& source);

    struct Impl;
    std::unique_ptr<Impl> d_;
};
