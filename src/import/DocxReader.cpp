#include "import/DocxReader.h"

#include "files/ZipEntryReader.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XmlStrings.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <functional>

using namespace xercesc;

namespace {

constexpr std::u16string_view kWordTransitional =
    u"http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::u16string_view kWordStrict = u"http://purl.oclc.org/ooxml/wordprocessingml/main";
constexpr unsigned kEntityExpansionLimit = 10000;

bool isWord(const XMLCh* uri) {
    const std::u16string_view ns = uri ? std::u16string_view(uri) : std::u16string_view();
    return ns == kWordTransitional || ns == kWordStrict;
}

/// The local name when the element is of WordprocessingML; empty otherwise.
std::u16string_view wordName(const XMLCh* uri, const XMLCh* localName) {
    return isWord(uri) && localName ? std::u16string_view(localName) : std::u16string_view();
}

/// The value of the WordprocessingML attribute "val"; null when absent.
const XMLCh* wordValue(const Attributes& attributes) {
    for (XMLSize_t i = 0; i < attributes.getLength(); ++i)
        if (isWord(attributes.getURI(i)) &&
            std::u16string_view(attributes.getLocalName(i)) == u"val")
            return attributes.getValue(i);
    return nullptr;
}

/// The on/off rule of WordprocessingML: absent or any value but "0", "false", "none" is on.
bool switchedOn(const Attributes& attributes) {
    const XMLCh* value = wordValue(attributes);
    if (!value)
        return true;
    const std::u16string_view v(value);
    return v != u"0" && v != u"false" && v != u"none";
}

CommandEnum formatCommand(std::u16string_view name) {
    if (name == u"b")
        return COMMAND_BOLD;
    if (name == u"i")
        return COMMAND_ITALIC;
    if (name == u"u")
        return COMMAND_UNDERLINE;
    if (name == u"strike")
        return COMMAND_STRIKETHROUGH;
    return COMMAND_UNKNOWN;
}

/// Refuses a DOCTYPE: a package part has none, and entities are a way to reach outside.
class PartHandler : public DefaultHandler {
public:
    void startDTD(const XMLCh*, const XMLCh*, const XMLCh*) override {
        throw DocxError("a document type declaration is not allowed");
    }
    void fatalError(const SAXParseException& e) override { throw e; }
};

class DocxStylesHandler : public PartHandler {
public:
    void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh*,
                      const Attributes& attributes) override {
        const auto name = wordName(uri, localName);
        if (name == u"style") {
            for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
                if (isWord(attributes.getURI(i)) &&
                    std::u16string_view(attributes.getLocalName(i)) == u"styleId") {
                    styles.push_back(current);
                    current = DocxStyle(XmlStrings::toUtf8(attributes.getValue(i)));
                    break;
                }
            }
        } else if (const CommandEnum command = formatCommand(name); command != COMMAND_UNKNOWN) {
            // The same on/off rule as in the document part: an explicit off removes.
            if (switchedOn(attributes))
                current.add(command);
            else
                current.remove(command);
        }
    }
    void endDocument() override {
        styles.push_back(current);
        styles.pop_front(); // the formatting before the first style belongs to none
    }
    std::list<DocxStyle> styles;
    DocxStyle current;
};

class DocxDocumentHandler : public PartHandler {
public:
    explicit DocxDocumentHandler(const std::list<DocxStyle>& styles) : styles_(styles) {}

    void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh*,
                      const Attributes& attributes) override {
        if (skip_)
            return;
        const auto name = wordName(uri, localName);
        if (name == u"drawing" || name == u"instrText" || name == u"tabs" || name == u"object") {
            skip_ = true;
        } else if (name == u"p") {
            paragraphStyle_ = DocxStyle();
        } else if (name == u"pStyle" || name == u"rStyle") {
            const XMLCh* value = wordValue(attributes);
            const std::string id = value ? XmlStrings::toUtf8(value) : std::string();
            for (const DocxStyle& style : styles_) {
                if (style.getStyleId() == id) {
                    (name == u"pStyle" ? paragraphStyle_ : runStyle_) = style;
                    break;
                }
            }
        } else if (const CommandEnum command = formatCommand(name); command != COMMAND_UNKNOWN) {
            if (switchedOn(attributes))
                runStyle_.add(command);
            else
                runStyle_.remove(command);
        } else if (name == u"r") {
            runStyle_ = paragraphStyle_;
        } else if (name == u"t") {
            inText_ = true;
            for (const auto& command : runStyle_.getStyleCommands())
                model_.startCommand(command->getCommandEnum());
            return;
        } else if (name == u"br") {
            if (attributes.getLength() == 0)
                model_.addText("\n");
        } else if (name == u"cr") {
            model_.addText("\n");
        } else if (name == u"tab") {
            model_.addText("\t");
        }
        inText_ = false;
    }

    void endElement(const XMLCh* uri, const XMLCh* localName, const XMLCh*) override {
        inText_ = false;
        const auto name = wordName(uri, localName);
        if (name == u"drawing" || name == u"instrText" || name == u"object" || name == u"tabs")
            skip_ = false;
        else if (name == u"r")
            for (const auto& command : runStyle_.getStyleCommands())
                model_.stopCommand(command->getCommandEnum());
        else if (name == u"p")
            model_.addText("\u2029");
    }

    void characters(const XMLCh* chars, const XMLSize_t length) override {
        if (!skip_ && inText_)
            model_.addText(XmlStrings::toUtf8(std::u16string_view(chars, length)));
    }

    ka::rtf::KaDocument model_;

private:
    const std::list<DocxStyle>& styles_;
    DocxStyle paragraphStyle_;
    DocxStyle runStyle_;
    bool skip_ = false;
    bool inText_ = false;
};

/// Parses one part with a reader set up like the program's other hardened parsers.
void parsePart(std::string_view xml, PartHandler& handler) {
    KaSchemaResolver resolver; // answers every request with nothing
    SecurityManager security;
    security.setEntityExpansionLimit(kEntityExpansionLimit);
    SAX2XMLReaderImpl reader;
    reader.setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    reader.setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, false);
    reader.setFeature(XMLUni::fgSAX2CoreValidation, false);
    reader.setFeature(XMLUni::fgXercesSchema, false);
    reader.setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    reader.setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader.setProperty(XMLUni::fgXercesSecurityManager, &security);
    reader.setXMLEntityResolver(&resolver);
    reader.setContentHandler(&handler);
    reader.setErrorHandler(&handler);
    reader.setLexicalHandler(&handler);
    const MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(),
                                   u"KA_PROJECT", false);
    try {
        reader.parse(source);
    } catch (const SAXParseException& e) {
        throw DocxError("malformed XML: " + XmlStrings::toUtf8(e.getMessage()));
    } catch (const XMLException& e) {
        throw DocxError("malformed XML: " + XmlStrings::toUtf8(e.getMessage()));
    } catch (const SAXException& e) {
        throw DocxError("malformed XML: " + XmlStrings::toUtf8(e.getMessage()));
    } catch (const OutOfMemoryException&) {
        throw DocxError("out of memory");
    }
}

ka::rtf::KaDocument parsePackage(ZipEntryReader& package) {
    std::list<DocxStyle> styles;
    if (const auto name = package.findIgnoringCase("word/styles.xml"))
        styles = DocxReader::parseStylesXml(package.read(*name));
    const auto document = package.findIgnoringCase("word/document.xml");
    if (!document)
        throw DocxError("the package has no document part \"word/document.xml\"");
    return DocxReader::parseDocumentXml(package.read(*document, true), styles);
}

} // namespace

void DocxStyle::add(CommandEnum command) {
    commands_.push_back(ControlCommandPtr(new ControlCommand(command)));
}

void DocxStyle::remove(CommandEnum command) {
    commands_.remove_if(
        [command](const ControlCommandPtr& c) { return c->getCommandEnum() == command; });
}

std::list<DocxStyle> DocxReader::parseStylesXml(std::string_view xml) {
    DocxStylesHandler handler;
    parsePart(xml, handler);
    return handler.styles;
}

ka::rtf::KaDocument DocxReader::parseDocumentXml(std::string_view xml,
                                                 const std::list<DocxStyle>& styles) {
    DocxDocumentHandler handler(styles);
    parsePart(xml, handler);
    return std::move(handler.model_);
}

ka::rtf::KaDocument DocxReader::parseDocx(const std::filesystem::path& path) {
    try {
        ZipEntryReader package(path);
        return parsePackage(package);
    } catch (const ZipError& e) {
        throw DocxError(e.what());
    }
}

ka::rtf::KaDocument DocxReader::parseDocxBytes(std::string bytes) {
    try {
        auto package = ZipEntryReader::fromBytes(std::move(bytes));
        return parsePackage(package);
    } catch (const ZipError& e) {
        throw DocxError(e.what());
    }
}
