/*
 * Parses XML from a file or from memory into a DOM and answers XPath and attribute queries on it.
 * Each import drops the previous document, builds a fresh parser, parses, and only then publishes
 * the document, its root and a namespace resolver made from that root. The parser owns the DOM, so
 * the pointers handed out die with it. A file's bytes are cleaned of control characters before
 * parsing, while text from memory is parsed as it is. Standard exceptions become a logged warning,
 * a stored reason and a false result.
 */
#include "xml/XmlLoader.h"

#include "files/FileUtils.h"
#include "xml/XercesParserFactory.h"
#include "xml/XmlErrorRecorder.h"
#include "xml/XmlStrings.h"

#include <wx/log.h>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMXPathNSResolver.hpp>
#include <xercesc/dom/DOMXPathResult.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>

using namespace xercesc;

namespace {

/// A parse that ended with errors while validating.
class XmlValidationError : public std::logic_error {
public:
    XmlValidationError() : std::logic_error("Validation of XML failed.") {}
};

wxString xmlLoaderUtf8(const std::string& s) {
    return wxString::FromUTF8(s.data(), s.size());
}

} // namespace

struct XmlLoader::Impl {
    // The location text is converted into a UTF-16 string held here, so the caller's pointer is
    // read only during construction; null becomes an empty string.
    Impl(XMLEntityResolver& r, const char* location)
        : externalSchemaLocation(location ? XmlStrings::fromUtf8(location) : std::u16string()),
          resolver(r) {}

    std::u16string externalSchemaLocation;
    XMLEntityResolver& resolver;
    XmlErrorRecorder errorHandler;
    std::optional<HardenedDomParser> parser;
    // This and `root` belong to the parser's DOM and are not released here; `nsResolver` is held
    // separately and needs its own release.
    DOMDocument* document = nullptr;
    DOMElement* root = nullptr;
    DOMXPathNSResolver* nsResolver = nullptr;
    std::string lastError;

    // Must run before the parser is replaced or destroyed, because the resolver was made from a
    // node of that parser's document.
    void releaseDocument() {
        if (nsResolver) {
            nsResolver->release();
            nsResolver = nullptr;
        }
        document = nullptr;
        root = nullptr;
    }

    /// A new parser for one import (the document of the last one goes with its parser).
    /// Project files use no entities besides character references and the predefined ones.
    void newParser(bool validate) {
        XercesParserOptions options;
        options.validate = validate;
        // Namespace processing follows validation, so a weak parse builds a DOM without namespace
        // URIs.
        options.namespaces = validate;
        options.externalSchemaLocation = externalSchemaLocation;
        // Frees the old parser and its DOM first, so two documents are not held in memory at the
        // same time.
        parser.reset();
        parser = XercesParserFactory::createDomParser(resolver, options);
        (*parser)->setErrorHandler(&errorHandler);
    }
};

XmlLoader::XmlLoader(XMLEntityResolver& resolver, const char* externalSchemaLocation)
    : d_(std::make_unique<Impl>(resolver, externalSchemaLocation)) {}

XmlLoader::~XmlLoader() {
    d_->releaseDocument();
    d_->parser.reset();
}

void XmlLoader::initParser() {
    d_->newParser(true);
}

void XmlLoader::initWeakParser() {
    d_->newParser(false);
}

void XmlLoader::cleanControlCharacters(std::string& bytes) {
    cleanControlCharacters(bytes.data(), bytes.size());
}

void XmlLoader::cleanControlCharacters(char* bytes, std::size_t size) {
    cleanControlCharacters(detectCodeUnits(bytes, size), bytes, size);
}

XmlLoader::CodeUnits XmlLoader::detectCodeUnits(const char* first, std::size_t size) {
    // Past the end this gives 0x100, which no byte can equal, so short input fails the tests
    // instead of being read out of bounds. The one-byte document 3C therefore falls through to
    // `Bytes`.
    const auto at = [&](std::size_t i) {
        return i < size ? static_cast<unsigned char>(first[i]) : 0x100u;
    };
    // The byte-order marks first (UTF-32's before UTF-16's, which begins it), then "<" (or any
    // first character below U+0100) in each layout: a UTF-8 document never starts with a NUL.
    if (at(0) == 0x00 && at(1) == 0x00 && at(2) == 0xFE && at(3) == 0xFF)
        return CodeUnits::Utf32Be;
    if (at(0) == 0xFF && at(1) == 0xFE && at(2) == 0x00 && at(3) == 0x00)
        return CodeUnits::Utf32Le;
    if (at(0) == 0xFE && at(1) == 0xFF)
        return CodeUnits::Utf16Be;
    if (at(0) == 0xFF && at(1) == 0xFE)
        return CodeUnits::Utf16Le;
    if (at(0) == 0x00 && at(1) == 0x00 && at(2) == 0x00 && at(3) != 0x00 && at(3) != 0x100u)
        return CodeUnits::Utf32Be;
    // Has to precede the last UTF-16 test, which these bytes would pass too: 3C 00 00 00 is
    // UTF-32, 3C 00 3F 00 is UTF-16, both little-endian.
    if (at(0) != 0x00 && at(0) != 0x100u && at(1) == 0x00 && at(2) == 0x00 && at(3) == 0x00)
        return CodeUnits::Utf32Le;
    if (at(0) == 0x00 && at(1) != 0x00 && at(1) != 0x100u)
        return CodeUnits::Utf16Be;
    if (at(0) != 0x00 && at(0) != 0x100u && at(1) == 0x00)
        return CodeUnits::Utf16Le;
    return CodeUnits::Bytes;
}

std::size_t XmlLoader::unitSize(CodeUnits units) {
    switch (units) {
    case CodeUnits::Utf16Le:
    case CodeUnits::Utf16Be:
        return 2;
    case CodeUnits::Utf32Le:
    case CodeUnits::Utf32Be:
        return 4;
    case CodeUnits::Bytes:
        break;
    }
    return 1;
}

void XmlLoader::cleanControlCharacters(CodeUnits units, char* bytes, std::size_t size) {
    const std::size_t width = unitSize(units);
    const bool bigEndian = units == CodeUnits::Utf16Be || units == CodeUnits::Utf32Be;
    for (std::size_t i = 0; i + width <= size; i += width) {
        char* const unit = bytes + i;
        std::uint32_t value = 0;
        // Assembles the unit from its most significant byte down. In little-endian UTF-16 the
        // bytes 0B 00 give 0x000B and become 20 00, whereas 41 0B give 0x0B41 and stay, although
        // one of them looks like a control character.
        for (std::size_t k = 0; k < width; ++k) {
            const auto byte = static_cast<unsigned char>(unit[bigEndian ? k : width - 1 - k]);
            value = value << 8 | byte;
        }
        // Zero is excluded, so a NUL stays in the data. Overwriting a single byte keeps the size
        // and every later offset unchanged.
        if (value >= 0x01 && value < 0x20 && value != 0x09 && value != 0x0A && value != 0x0D)
            unit[bigEndian ? width - 1 : 0] = ' '; // the other bytes of the unit are zero
    }
}

bool XmlLoader::loadFileContent(const std::filesystem::path& path, std::string& content) {
    // Raw bytes: no newline translation, no decoding; the parser sees the file as it is.
    const bool read = FileUtils::streamReadOperation(path, [&](FileUtils::InStream& in) {
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return !in.bad();
    });
    if (!read)
        throw std::runtime_error("Failed to read XML file: " + path.string());
    cleanControlCharacters(content);
    return true;
}

void XmlLoader::parseFileContent(std::string_view content, bool validate) {
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(content.data()), content.size(),
                             kDocumentSystemId, false);
    // The parse reads the caller's bytes in place: a copy would double the input's cost.
    source.setCopyBufToStream(false);
    // Clears the last import's message, so `firstError` can only come from this parse.
    d_->errorHandler.resetErrors();
    d_->parser->parse(source);
    // The recorder only notes errors and returns, so the count is what turns them into a failure
    // here.
    if (validate && (*d_->parser)->getErrorCount() > 0)
        throw XmlValidationError();
}

void XmlLoader::initMembers() {
    d_->document = (*d_->parser)->getDocument();
    d_->root = d_->document ? d_->document->getDocumentElement() : nullptr;
    // Prefixes in `getElement` paths are resolved through the declarations visible at the root, so
    // no resolver is made without one.
    if (d_->root)
        d_->nsResolver = d_->document->createNSResolver(d_->root);
}

bool XmlLoader::importFile(const std::filesystem::path& path, bool validate) {
    // Drops the old pointers before anything can fail, so a failed import cannot leave elements of
    // the earlier document reachable.
    d_->releaseDocument();
    d_->lastError.clear();
    try {
        validate ? initParser() : initWeakParser();
        std::string content;
        loadFileContent(path, content);
        parseFileContent(content, validate);
        initMembers();
        return true;
    } catch (const XmlValidationError& e) {
        // This handler stands before the general one because `XmlValidationError` is itself a
        // `std::exception`. The recorder's text carries line and column, so it wins over the fixed
        // message, which serves only when nothing was recorded.
        d_->lastError = d_->errorHandler.firstError().empty() ? std::string(e.what())
                                                              : d_->errorHandler.firstError();
        wxLogWarning("Validation of XML file '%s' failed: %s", xmlLoaderUtf8(path.string()),
                     e.what());
    } catch (const std::exception& e) {
        d_->lastError = e.what();
        wxLogWarning("Failed to import XML file '%s': %s", xmlLoaderUtf8(path.string()), e.what());
    }
    return false;
}

bool XmlLoader::importString(std::string_view xml, bool validate) {
    d_->releaseDocument();
    d_->lastError.clear();
    try {
        validate ? initParser() : initWeakParser();
        parseFileContent(xml, validate);
        initMembers();
        return true;
    } catch (const std::exception& e) {
        d_->lastError = d_->errorHandler.firstError().empty() ? std::string(e.what())
                                                              : d_->errorHandler.firstError();
        wxLogWarning("Failed to import XML from string: %s", e.what());
    }
    return false;
}

const std::string& XmlLoader::getLastError() const {
    return d_->lastError;
}

DOMDocument* XmlLoader::getDocument() const {
    return d_->document;
}

DOMElement* XmlLoader::getRootElement() const {
    return d_->root;
}

DOMElement* XmlLoader::getElement(const std::string& path) const {
    return getElement(path, d_->root);
}

DOMElement* XmlLoader::getElement(const std::string& path, DOMNode* context) const {
    if (!d_->document) {
        wxLogWarning("Unexpected: no document in XmlLoader::getElement");
        return nullptr;
    }
    if (!context) {
        wxLogWarning("Unexpected: no parent node in XmlLoader::getElement");
        return nullptr;
    }
    if (!d_->nsResolver) {
        wxLogWarning("Unexpected: no namespace resolver in XmlLoader::getElement");
        return nullptr;
    }
    try {
        const std::u16string expression = XmlStrings::fromUtf8(path);
        DOMXPathResult* result =
            d_->document->evaluate(expression.c_str(), context, d_->nsResolver,
                                   DOMXPathResult::ORDERED_NODE_SNAPSHOT_TYPE, nullptr);
        if (!result) {
            wxLogWarning("Unexpected: the path evaluation gave no result in XmlLoader::getElement");
            return nullptr;
        }
        DOMNode* node = nullptr;
        // `snapshotItem` selects the item that `getNodeValue` then returns, so it must run first.
        // The node belongs to the document and outlives the `release` of the result.
        if (result->getSnapshotLength() > 0 && result->snapshotItem(0))
            node = result->getNodeValue();
        result->release();
        // A path may select something other than an element, and the cast is valid only after this
        // test.
        if (node && node->getNodeType() == DOMNode::ELEMENT_NODE)
            return static_cast<DOMElement*>(node);
        return nullptr;
    } catch (const std::exception& e) {
        wxLogWarning("Exception in XmlLoader::getElement: %s", e.what());
    } catch (...) {
        // The library's XPath and DOM exceptions (an unsupported expression) are no standard
        // exceptions; a failed lookup is reported to the reader as "not found".
        wxLogWarning("Unbekannte Exception in XmlLoader::getElement");
    }
    return nullptr;
}

std::u16string XmlLoader::getAttributeXmlChVal(const char16_t* name,
                                               const DOMElement* element) const {
    // A null element reads like an absent attribute, so a failed `getElement` lookup can be passed
    // straight in.
    if (!element)
        return {};
    const XMLCh* value = element->getAttribute(name);
    return value ? std::u16string(value) : std::u16string();
}

std::string XmlLoader::getAttributeVal(const char16_t* name, const DOMElement* element) const {
    return XmlStrings::toUtf8(getAttributeXmlChVal(name, element));
}

int XmlLoader::getAttributeIntVal(const char16_t* name, const DOMElement* element) const {
    const std::u16string value = getAttributeXmlChVal(name, element);
    // Surrounding white space is ignored, so " 42 " gives 42. A null element arrives here as the
    // empty string and therefore throws too, rather than giving 0.
    return XMLString::parseInt(value.c_str());
}
