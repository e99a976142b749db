#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class InputSource;
class SAX2XMLReaderImpl;
class SecurityManager;
class XercesDOMParser;
class XMLEntityResolver;
XERCES_CPP_NAMESPACE_END

/// The system id of a document the readers parse from memory or a stream: the name the XML
/// library gives it in its messages (there is no file name to give).
inline constexpr char16_t kDocumentSystemId[] = u"KA_PROJECT";

/// What a hardened parser checks besides well-formedness.
struct XercesParserOptions {
    /// Validate against the schemas the resolver builds in (namespaces, schema processing and
    /// full schema checking on; every document is validated). Off: no validation, no schema.
    bool validate = false;
    /// Namespace processing; always on when validating.
    bool namespaces = true;
    /// Entity references expanded per document before the parser gives up. Character
    /// references and the predefined entities do not count.
    std::size_t entityExpansionLimit = 1000;
    /// Elements open at once before the parser gives up: deeper documents are refused when
    /// the element beyond the limit starts, before it is pushed. The program's own files nest
    /// codes up to 1,000 deep.
    std::size_t maxDepth = 2000;
    /// Namespace declarations on one element, and on all open elements together, before the
    /// parser gives up (a word processor's document element declares a few dozen).
    std::size_t maxNamespacesPerElement = 256;
    std::size_t maxNamespacesInScope = 1024;
    /// Namespace and location pairs handed to a validating parser in addition to the hints in
    /// the document; empty for none.
    std::u16string externalSchemaLocation;
};

/// Why a hardened parser refused a document it had begun to read: a document type declaration
/// (none of the formats read needs one, and it is where entities are declared), elements
/// nested beyond the limit or namespace declarations beyond theirs. The parser's handlers see
/// nothing after it.
class XmlRefusedError : public std::runtime_error {
public:
    /// What was refused, for a message that names it.
    enum class Cause { OTHER, NAMESPACES };
    using std::runtime_error::runtime_error;
    XmlRefusedError(Cause cause, const std::string& what)
        : std::runtime_error(what), cause_(cause) {}
    Cause cause() const { return cause_; }

private:
    Cause cause_ = Cause::OTHER;
};

/// A parser owned together with what it points to (its security manager, the schema location
/// text), so that neither can be dropped while the parser lives.
template <class Parser> class HardenedParser {
public:
    HardenedParser(HardenedParser&&) noexcept;
    HardenedParser& operator=(HardenedParser&&) noexcept;
    ~HardenedParser();
    Parser& operator*() const { return *parser_; }
    Parser* operator->() const { return parser_.get(); }
    /// Parses the source with the bytes scanned as they are read, so that a start tag with
    /// too many namespace declarations is refused before the parser builds its attributes
    /// (the streaming reader's own `parse` does the same).
    void parse(const xercesc::InputSource& source);

private:
    friend class XercesParserFactory;
    HardenedParser();
    std::unique_ptr<xercesc::SecurityManager> security_;
    std::u16string externalSchemaLocation_;
    std::size_t maxNamespacesPerElement_ = 0;
    std::unique_ptr<Parser> parser_; // after what it points to: destroyed first
};

using HardenedSaxReader = HardenedParser<xercesc::SAX2XMLReaderImpl>;
using HardenedDomParser = HardenedParser<xercesc::XercesDOMParser>;

/// The one place where the program's XML parsers are set up for foreign documents: external
/// entities and DTDs are never loaded (the library's own entity resolution is off and every
/// request goes to `resolver`, which answers with built-in schemas or nothing; the library has
/// no network accessor once `XercesLibrary` initialised it), XInclude is off and entity
/// expansion is limited, so a document can neither read a local file nor reach the network nor
/// expand without bound. Any DOCTYPE ends the parse with `XmlRefusedError` (so no entity is
/// ever declared: an entity reference other than the predefined ones fails as undeclared), and
/// so do an element beyond `maxDepth` and an element that declares or brings into scope more
/// namespaces than the limits allow, before the library's per-element cost, which grows with
/// the depth and with the mappings in scope, adds up. A validating parser ends at the first
/// error. Every reader of XML gets its parser here.
///
/// `resolver` is not owned and must outlive the parser. The caller adds its own handlers
/// (content, errors). The XML library must be initialised; a parser is used by one thread at a
/// time.
class XercesParserFactory {
public:
    static HardenedSaxReader createSaxReader(xercesc::XMLEntityResolver& resolver,
                                             const XercesParserOptions& options);
    /// The DOM builder; entity reference nodes are not created (their text is inlined).
    static HardenedDomParser createDomParser(xercesc::XMLEntityResolver& resolver,
                                             const XercesParserOptions& options);
};
