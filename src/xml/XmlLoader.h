#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class XMLEntityResolver;
class DOMDocument;
class DOMElement;
class DOMNode;
XERCES_CPP_NAMESPACE_END

/// Reads one XML document into a DOM, validating it against the schemas that its resolver
/// (normally a `KaSchemaResolver`) builds in, and offers the readers the root element, element
/// lookup by XPath location path and attribute access.
///
/// Safe with foreign documents in both modes: external entities and DTDs are never loaded from
/// anywhere (the resolver answers them with nothing, the library's own resolution is off and has
/// no network), and entity expansion is limited, so a document can neither read a local file nor
/// reach the network nor expand without bound.
///
/// The XML library must be initialised (`XercesLibrary::initXerces`) before a loader exists.
/// One thread at a time. The document and every element handed out stay valid until the next
/// import or the loader's destruction.
class XmlLoader {
public:
    /// `resolver` is not owned and must outlive the loader. `externalSchemaLocation`, when not
    /// null, is a list of namespace and location pairs handed to the validating parser in
    /// addition to the hints in the document; the pointer is kept.
    explicit XmlLoader(xercesc::XMLEntityResolver& resolver,
                       const char* externalSchemaLocation = nullptr);
    virtual ~XmlLoader();
    XmlLoader(const XmlLoader&) = delete;
    XmlLoader& operator=(const XmlLoader&) = delete;

    /// Reads the file as raw bytes, turns every control character that XML 1.0 forbids (other
    /// than NUL) into a space at the same position, parses and, with `validate`, validates.
    /// Returns true when a document is available; false after logging why (a failed read,
    /// "Validation of XML failed.", ...). The library's own (non-standard) exceptions pass.
    bool importFile(const std::filesystem::path& path, bool validate);

    /// The same for text already in memory; no control-character cleaning.
    bool importString(std::string_view xml, bool validate);

    /// The first parser error of the last import as one line ("message (line L, column C)"),
    /// or the reason of a failed read; empty when the import succeeded.
    const std::string& getLastError() const;

    xercesc::DOMDocument* getDocument() const;
    /// The document element, or null before a successful import.
    xercesc::DOMElement* getRootElement() const;

    /// The first element (in document order) that the XPath location path selects from the
    /// root element, or null. Prefixes declared on the root element may be used.
    xercesc::DOMElement* getElement(const std::string& path) const;
    /// The same from the given context node; a null context logs and gives null.
    xercesc::DOMElement* getElement(const std::string& path, xercesc::DOMNode* context) const;

    /// The attribute's value; an absent attribute gives the empty string.
    std::u16string getAttributeXmlChVal(const char16_t* name,
                                        const xercesc::DOMElement* element) const;
    /// The attribute's value as UTF-8; an absent attribute gives the empty string.
    std::string getAttributeVal(const char16_t* name, const xercesc::DOMElement* element) const;
    /// The attribute's value as a decimal `int` (white space around the digits allowed). An
    /// absent, empty or non-decimal value throws the library's `NumberFormatException`, which
    /// is not a standard exception.
    int getAttributeIntVal(const char16_t* name, const xercesc::DOMElement* element) const;

    /// How a document's characters are laid out in code units, as its first bytes tell: a
    /// byte-order mark, or "<" in UTF-16 or UTF-32. Anything else is read byte by byte (UTF-8
    /// and the single-byte encodings, in which every control character is one byte).
    enum class CodeUnits { Bytes, Utf16Le, Utf16Be, Utf32Le, Utf32Be };
    static CodeUnits detectCodeUnits(const char* first, std::size_t size);
    /// Bytes per code unit: 1, 2 or 4.
    static std::size_t unitSize(CodeUnits units);
    /// Replaces every character 0x01-0x08, 0x0B, 0x0C and 0x0E-0x1F by a space, in place, as
    /// the layout makes them characters (in UTF-16 and UTF-32 such bytes are parts of other
    /// characters). `bytes` starts at a unit boundary; a part of a unit at the end is left.
    static void cleanControlCharacters(CodeUnits units, char* bytes, std::size_t size);
    /// The same for a whole document, its layout told by its first bytes.
    static void cleanControlCharacters(std::string& bytes);
    static void cleanControlCharacters(char* bytes, std::size_t size);

private:
    void initParser();
    void initWeakParser();
    bool loadFileContent(const std::filesystem::path& path, std::string& content);
    void parseFileContent(std::string_view content, bool validate);
    void initMembers();

    struct Impl;
    std::unique_ptr<Impl> d_;
};
