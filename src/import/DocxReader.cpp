#include "import/DocxReader.h"

#include "files/ZipEntryReader.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XercesParserFactory.h"
#include "xml/XmlStrings.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

using namespace xercesc;

namespace {

constexpr std::u16string_view kWordTransitional =
    u"http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::u16string_view kWordStrict = u"http://purl.oclc.org/ooxml/wordprocessingml/main";
constexpr unsigned kEntityExpansionLimit = 10000;

constexpr std::u16string_view kMarkupCompatibility =
    u"http://schemas.openxmlformats.org/markup-compatibility/2006";

/// The local name when the element is of the markup-compatibility namespace; empty otherwise.
std::u16string_view compatibilityName(const XMLCh* uri, const XMLCh* localName) {
    return uri && localName && std::u16string_view(uri) == kMarkupCompatibility
               ? std::u16string_view(localName)
               : std::u16string_view();
}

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

/// The on/off rule of WordprocessingML's toggles (ST_OnOff: "true", "false", "on", "off", "1",
/// "0"), plus "none" of underline: absent or any value but "0", "false", "off", "none" is on.
bool switchedOn(const Attributes& attributes) {
    const XMLCh* value = wordValue(attributes);
    if (!value)
        return true;
    const std::u16string_view v(value);
    return v != u"0" && v != u"false" && v != u"off" && v != u"none";
}

/// Whether a "br" is a line break: every break but a page or column break is one (text
/// wrapping breaks, with or without "clear").
bool isLineBreak(const Attributes& attributes) {
    for (XMLSize_t i = 0; i < attributes.getLength(); ++i)
        if (isWord(attributes.getURI(i)) &&
            std::u16string_view(attributes.getLocalName(i)) == u"type") {
            const std::u16string_view type(attributes.getValue(i));
            return type != u"page" && type != u"column";
        }
    return true;
}

/// Elements whose content is no text of the document: drawings and the older pictures (their
/// text boxes too), field instructions, tab stops, embedded objects, and text that a tracked
/// move took away from here (it stands again where it was moved to).
bool isSkipped(std::u16string_view name) {
    return name == u"drawing" || name == u"instrText" || name == u"tabs" || name == u"object" ||
           name == u"pict" || name == u"txbxContent" || name == u"moveFrom";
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

/// Hashes a style id for lookups by the 16-bit name the parser reports, without a conversion.
struct StyleIdHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view id) const {
        return std::hash<std::u16string_view>()(id);
    }
};

class DocxDocumentHandler : public PartHandler {
public:
    /// The first style of an id wins, as a search through the list in document order would.
    explicit DocxDocumentHandler(const std::list<DocxStyle>& styles) {
        styles_.reserve(styles.size());
        for (const DocxStyle& style : styles) {
            Formatting commands;
            for (const auto& command : style.getStyleCommands())
                commands.push_back(command->getCommandEnum());
            styles_.emplace(XmlStrings::fromUtf8(style.getStyleId()), std::move(commands));
        }
    }

    void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh*,
                      const Attributes& attributes) override {
        inText_ = false;
        if (!rootSeen_) {
            rootSeen_ = true;
            isDocument_ = wordName(uri, localName) == u"document";
        }
        // Inside a skipped element every element only counts, so that the end of a nested
        // skipped element (the tab stops of a text box in a drawing) never ends the outer skip.
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return;
        }
        // Alternative content: one branch is read, the first choice (whatever it requires,
        // drawings are skipped anyway), else the fallback; never both.
        if (const auto compatibility = compatibilityName(uri, localName); !compatibility.empty()) {
            if (compatibility == u"AlternateContent") {
                branchTaken_.push_back(false);
            } else if ((compatibility == u"Choice" || compatibility == u"Fallback") &&
                       !branchTaken_.empty()) {
                if (branchTaken_.back()) {
                    skipDepth_ = 1;
                    skipKeepsParagraphs_ = false;
                } else {
                    branchTaken_.back() = true;
                }
            }
            return;
        }
        const auto name = wordName(uri, localName);
        if (isSkipped(name)) {
            skipDepth_ = 1;
            // A text box's paragraphs still end with a paragraph sign; moved-away text has none.
            skipKeepsParagraphs_ = name != u"moveFrom";
        } else if (name == u"p") {
            paragraphStyle_.clear();
        } else if (name == u"pStyle" || name == u"rStyle") {
            const XMLCh* value = wordValue(attributes);
            const auto style = styles_.find(value ? std::u16string_view(value) : u"");
            if (style != styles_.end())
                (name == u"pStyle" ? paragraphStyle_ : runStyle_) = style->second;
        } else if (const CommandEnum command = formatCommand(name); command != COMMAND_UNKNOWN) {
            if (!switchedOn(attributes))
                std::erase(runStyle_, command);
            else if (std::find(runStyle_.begin(), runStyle_.end(), command) == runStyle_.end())
                runStyle_.push_back(command);
        } else if (name == u"r") {
            runStyle_ = paragraphStyle_; // reuses the capacity: no allocation per run
        } else if (name == u"t") {
            inText_ = true;
            // Only what is not in force yet: the further texts of a run add no element.
            for (const CommandEnum command : runStyle_)
                if (!model_.isInForce(command))
                    model_.startCommand(command);
        } else if (name == u"br") {
            // A page or column break still parts the words on either side.
            model_.addText(isLineBreak(attributes) ? "\n" : " ");
        } else if (name == u"cr") {
            model_.addText("\n");
        } else if (name == u"tab") {
            model_.addText("\t");
        }
    }

    void endElement(const XMLCh* uri, const XMLCh* localName, const XMLCh*) override {
        inText_ = false;
        const auto name = wordName(uri, localName);
        if (skipDepth_ > 0) {
            --skipDepth_;
            // The paragraphs of a text box still end with a paragraph sign.
            if (name == u"p" && skipKeepsParagraphs_)
                model_.addText("\u2029");
            return;
        }
        if (compatibilityName(uri, localName) == u"AlternateContent" && !branchTaken_.empty()) {
            branchTaken_.pop_back();
            return;
        }
        if (name == u"r")
            for (const CommandEnum command : runStyle_)
                model_.stopCommand(command);
        else if (name == u"p")
            model_.addText("\u2029");
    }

    void characters(const XMLCh* chars, const XMLSize_t length) override {
        if (skipDepth_ == 0 && inText_)
            model_.addText(XmlStrings::toUtf8(std::u16string_view(chars, length)));
    }

    ka::rtf::KaDocument model_;
    /// Whether the part's root element is a WordprocessingML document.
    bool isDocument() const { return isDocument_; }

private:
    /// Formatting commands in the order they were switched on, each once.
    using Formatting = std::vector<CommandEnum>;

    std::unordered_map<std::u16string, Formatting, StyleIdHash, std::equal_to<>> styles_;
    Formatting paragraphStyle_;
    Formatting runStyle_;
    int skipDepth_ = 0;
    bool skipKeepsParagraphs_ = true;
    /// Per open alternative content: whether one of its branches was read.
    std::vector<bool> branchTaken_;
    bool inText_ = false;
    bool rootSeen_ = false;
    bool isDocument_ = false;
};

/// The program's hardened reader (no validation, no external entities), made once for all the
/// parts of one package: making and dropping it costs more than parsing a small part.
class PartReader {
public:
    PartReader() : reader_(XercesParserFactory::createSaxReader(resolver_, options())) {}

    /// Parses one part with the handler.
    void parse(std::string_view xml, PartHandler& handler);

private:
    static XercesParserOptions options() {
        XercesParserOptions options;
        options.entityExpansionLimit = kEntityExpansionLimit;
        return options;
    }

    KaSchemaResolver resolver_; // answers every request with nothing
    HardenedSaxReader reader_;
};

void PartReader::parse(std::string_view xml, PartHandler& handler) {
    reader_->setContentHandler(&handler);
    reader_->setErrorHandler(&handler);
    reader_->setLexicalHandler(&handler);
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(),
                             u"KA_PROJECT", false);
    // The parse reads the caller's bytes in place: a copy would double the input's cost.
    source.setCopyBufToStream(false);
    // The handler lives shorter than the reader: no later call may reach it.
    struct Unset {
        xercesc::SAX2XMLReaderImpl& reader;
        ~Unset() {
            reader.setContentHandler(nullptr);
            reader.setErrorHandler(nullptr);
            reader.setLexicalHandler(nullptr);
        }
    } unset{*reader_};
    try {
        reader_->parse(source);
    } catch (const SAXParseException& e) {
        throw DocxError("malformed XML: " + XmlStrings::toUtf8(e.getMessage()));
    } catch (const XMLException& e) {
        throw DocxError("malformed XML: " + XmlStrings::toUtf8(e.getMessage()));
    } catch (const SAXException& e) {
        throw DocxError("malformed XML: " + XmlStrings::toUtf8(e.getMessage()));
    } catch (const OutOfMemoryException&) {
        throw DocxError(DocxErrorKind::OUT_OF_MEMORY, "out of memory");
    } catch (const XmlRefusedError& e) {
        throw DocxError(e.cause() == XmlRefusedError::Cause::NAMESPACES
                            ? DocxErrorKind::NAMESPACE_LIMIT
                            : DocxErrorKind::DAMAGED,
                        e.what());
    }
}

constexpr std::u16string_view kRelationshipsNs =
    u"http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::u16string_view kRelTypesTransitional =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::u16string_view kRelTypesStrict =
    u"http://purl.oclc.org/ooxml/officeDocument/relationships/";

/// Collects the internal targets of one relationship type from a relationships part.
class RelationshipsHandler : public PartHandler {
public:
    explicit RelationshipsHandler(std::u16string_view type) : type_(type) {}

    void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh*,
                      const Attributes& attributes) override {
        if (!uri || std::u16string_view(uri) != kRelationshipsNs ||
            std::u16string_view(localName) != u"Relationship")
            return;
        const XMLCh* type = attributes.getValue(u"Type");
        const XMLCh* target = attributes.getValue(u"Target");
        const XMLCh* mode = attributes.getValue(u"TargetMode");
        if (!type || !target || (mode && std::u16string_view(mode) == u"External"))
            return;
        const std::u16string_view t(type);
        for (const std::u16string_view prefix : {kRelTypesTransitional, kRelTypesStrict})
            if (t.size() == prefix.size() + type_.size() && t.starts_with(prefix) &&
                t.ends_with(type_))
                targets.push_back(XmlStrings::toUtf8(target));
    }
    std::vector<std::string> targets;

private:
    std::u16string_view type_;
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// The part name a relationship's target names, relative to the folder of its source part
/// ("" for the package) or, with a leading "/", to the package root: percent escapes decoded,
/// "." and ".." segments resolved. Empty when the target leaves the package.
std::string resolveTarget(std::string_view folder, std::string_view target) {
    std::string decoded;
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%' && i + 2 < target.size() && hexDigit(target[i + 1]) >= 0 &&
            hexDigit(target[i + 2]) >= 0) {
            decoded += static_cast<char>(hexDigit(target[i + 1]) * 16 + hexDigit(target[i + 2]));
            i += 2;
        } else {
            decoded += target[i];
        }
    }
    std::string_view rest(decoded);
    std::vector<std::string_view> segments;
    const std::string base(folder);
    if (!rest.starts_with('/')) {
        for (std::string_view f(base); !f.empty();) {
            const auto slash = f.find('/');
            segments.push_back(f.substr(0, slash));
            f = slash == std::string_view::npos ? std::string_view() : f.substr(slash + 1);
        }
    }
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            if (segments.empty())
                return {};
            segments.pop_back();
        } else {
            segments.push_back(segment);
        }
    }
    std::string name;
    for (const std::string_view segment : segments)
        name += (name.empty() ? "" : "/") + std::string(segment);
    return name;
}

/// The folder of a part name, without the closing "/"; "" for a part at the root.
std::string_view folderOf(std::string_view part) {
    const auto slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : part.substr(0, slash);
}

/// The relationships part of a part: "_rels/NAME.rels" in the part's folder.
std::string relationshipsOf(std::string_view part) {
    const std::string_view folder = folderOf(part);
    const std::string_view file = folder.empty() ? part : part.substr(folder.size() + 1);
    return (folder.empty() ? std::string() : std::string(folder) + "/") + "_rels/" +
           std::string(file) + ".rels";
}

/// The first internal target of the type in the relationships of `source` ("" for the
/// package), resolved to a part name; nullopt when `source` has no relationships part, "" when
/// it has one without such a relationship. Part names compare without regard to ASCII case.
std::optional<std::string> relatedPart(PartReader& reader, ZipEntryReader& package,
                                       std::string_view source, std::u16string_view type) {
    const auto rels = package.findIgnoringCase(source.empty() ? std::string("_rels/.rels")
                                                              : relationshipsOf(source));
    if (!rels)
        return std::nullopt;
    RelationshipsHandler handler(type);
    reader.parse(package.read(*rels), handler);
    for (const std::string& target : handler.targets)
        if (const auto name = package.findIgnoringCase(resolveTarget(folderOf(source), target)))
            return *name;
    return std::string();
}

std::list<DocxStyle> parseStyles(PartReader& reader, std::string_view xml) {
    DocxStylesHandler handler;
    reader.parse(xml, handler);
    return handler.styles;
}

ka::rtf::KaDocument parseDocument(PartReader& reader, std::string_view xml,
                                  const std::list<DocxStyle>& styles) {
    DocxDocumentHandler handler(styles);
    reader.parse(xml, handler);
    // A package whose relationships name another kind of part as its document (its styles,
    // say) has no text to read: that is an error, not an empty text.
    if (!handler.isDocument())
        throw DocxError("the package's main part is no word-processing document");
    return std::move(handler.model_);
}

ka::rtf::KaDocument parsePackage(PartReader& reader, ZipEntryReader& package,
                                 const DocxPackageReader::Reserve& reserve = {}) {
    // The main part is the one the package's relationships name; a package without them (or
    // naming none) is read from the usual place.
    std::string main;
    if (const auto named = relatedPart(reader, package, "", u"officeDocument");
        named && !named->empty())
        main = *named;
    else if (const auto usual = package.findIgnoringCase("word/document.xml"))
        main = *usual;
    else
        throw DocxError("the package has no document part \"word/document.xml\"");
    std::list<DocxStyle> styles;
    std::optional<std::string> stylesPart = relatedPart(reader, package, main, u"styles");
    if (!stylesPart) // no relationships of the main part: the styles beside it, if any
        stylesPart = package.findIgnoringCase(std::string(folderOf(main)) +
                                              (folderOf(main).empty() ? "" : "/") + "styles.xml");
    DocxPackageReader::Reservation reservation;
    if (reserve) {
        std::uint64_t declared = package.declaredSize(main).value_or(0);
        if (stylesPart && !stylesPart->empty())
            declared += package.declaredSize(*stylesPart).value_or(0);
        reservation = reserve(declared);
    }
    if (stylesPart && !stylesPart->empty())
        styles = parseStyles(reader, package.read(*stylesPart));
    return parseDocument(reader, package.read(main, true), styles);
}

} // namespace

void DocxStyle::add(CommandEnum command) {
    // Each command once: a style that switches bold on a hundred thousand times is bold.
    for (const auto& c : commands_)
        if (c->getCommandEnum() == command)
            return;
    commands_.push_back(ControlCommandPtr(new ControlCommand(command)));
}

void DocxStyle::remove(CommandEnum command) {
    commands_.remove_if(
        [command](const ControlCommandPtr& c) { return c->getCommandEnum() == command; });
}

std::list<DocxStyle> DocxReader::parseStylesXml(std::string_view xml) {
    PartReader reader;
    return parseStyles(reader, xml);
}

ka::rtf::KaDocument DocxReader::parseDocumentXml(std::string_view xml,
                                                 const std::list<DocxStyle>& styles) {
    PartReader reader;
    return parseDocument(reader, xml, styles);
}

ka::rtf::KaDocument DocxReader::parseDocx(const std::filesystem::path& path) {
    try {
        ZipEntryReader package(path);
        PartReader reader;
        return parsePackage(reader, package);
    } catch (const ZipError& e) {
        throw DocxError(refusalKindOf(e), e.what());
    }
}

ka::rtf::KaDocument DocxReader::parseDocxBytes(std::string bytes) {
    return DocxPackageReader().parseBytes(std::move(bytes));
}

struct DocxPackageReader::Impl {
    PartReader reader;
};

DocxPackageReader::DocxPackageReader() : impl_(std::make_unique<Impl>()) {}

DocxPackageReader::~DocxPackageReader() = default;

ka::rtf::KaDocument DocxPackageReader::parseBytes(std::string bytes, const Reserve& reserve) {
    try {
        auto package = ZipEntryReader::fromBytes(std::move(bytes));
        return parsePackage(impl_->reader, package, reserve);
    } catch (const ZipError& e) {
        throw DocxError(refusalKindOf(e), e.what());
    }
}

DocxErrorKind refusalKindOf(const ZipError& e) {
    switch (e.kind()) {
    case ZipErrorKind::TOO_MANY_ENTRIES:
        return DocxErrorKind::TOO_MANY_ENTRIES;
    case ZipErrorKind::DUPLICATE_NAME:
        return DocxErrorKind::DUPLICATE_ENTRY;
    case ZipErrorKind::DATA_MISMATCH:
        return DocxErrorKind::DATA_MISMATCH;
    case ZipErrorKind::DAMAGED:
        break;
    }
    return DocxErrorKind::DAMAGED;
}
