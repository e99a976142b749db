#include "xml/XercesParserFactory.h"

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax2/DeclHandler.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace xercesc;

namespace {

[[noreturn]] void refuseDoctype() {
    throw XmlRefusedError("a document type declaration is not allowed");
}

/// Counts the open elements and refuses the one beyond the limit before the parser builds
/// anything for it.
class DepthGuard {
public:
    explicit DepthGuard(std::size_t limit) : limit_(limit) {}
    void reset() { depth_ = 0; }
    void enter() {
        if (++depth_ > limit_)
            throw XmlRefusedError("the elements are nested deeper than " + std::to_string(limit_) +
                                  " levels");
    }
    void leave() {
        if (depth_ > 0)
            --depth_;
    }
    std::size_t depth() const { return depth_; }

private:
    std::size_t limit_;
    std::size_t depth_ = 0;
};

/// Counts the namespace declarations of the open elements and refuses an element that
/// declares more than the limit, or brings more than the limit into scope, before the parser
/// reads on: the library resolves each prefix by walking every mapping in scope, so a document
/// that declared without bound would make each of its elements cost as much as its
/// declarations. Counted by the attributes' names, so also where namespaces are not processed.
class NamespaceGuard {
public:
    NamespaceGuard(std::size_t perElement, std::size_t inScope)
        : perElement_(perElement), inScope_(inScope) {}
    void reset() {
        open_.clear();
        total_ = 0;
    }
    void enter(const RefVectorOf<XMLAttr>& attributes, XMLSize_t count) {
        std::size_t declared = 0;
        for (XMLSize_t i = 0; i < count; ++i)
            if (isDeclaration(attributes.elementAt(i)->getQName()))
                ++declared;
        if (declared > perElement_)
            throw XmlRefusedError(XmlRefusedError::Cause::NAMESPACES,
                                  "an element declares more than " + std::to_string(perElement_) +
                                      " namespaces");
        if (total_ + declared > inScope_)
            throw XmlRefusedError(XmlRefusedError::Cause::NAMESPACES,
                                  "more than " + std::to_string(inScope_) +
                                      " namespace declarations are in scope");
        open_.push_back(declared);
        total_ += declared;
    }
    void leave() {
        if (open_.empty())
            return;
        total_ -= open_.back();
        open_.pop_back();
    }

private:
    static bool isDeclaration(const XMLCh* name) {
        static constexpr std::u16string_view kXmlns = u"xmlns";
        const std::u16string_view n(name);
        return n.starts_with(kXmlns) && (n.size() == kXmlns.size() || n[kXmlns.size()] == u':');
    }
    std::size_t perElement_;
    std::size_t inScope_;
    std::vector<std::size_t> open_;
    std::size_t total_ = 0;
};

/// Counts the namespace declarations of each start tag in the bytes as the parser reads them,
/// and refuses a tag with more than the limit as soon as they are read, before the parser
/// builds the tag's attributes (about a kilobyte each while the tag is scanned). Reads the
/// characters of the ASCII range in UTF-8 and in UTF-16 or UTF-32 of either byte order (told
/// from the first bytes, as the parser tells them); other characters count as letters.
/// Comments, processing instructions, CDATA sections and quoted values are skipped. A document
/// in another encoding is left to the parser's own count at each element's start.
class DeclarationScan {
public:
    explicit DeclarationScan(std::size_t limit) : limit_(limit) {}

    void scan(const XMLByte* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            if (width_ == 1) {
                // Text and quoted values are passed over whole up to the byte that ends them.
                const int stop = state_ == State::Text                   ? '<'
                                 : state_ == State::Value && quote_ != 0 ? static_cast<int>(quote_)
                                                                         : -1;
                if (stop >= 0) {
                    const void* found = std::memchr(bytes + i, stop, size - i);
                    if (!found)
                        return;
                    i = static_cast<std::size_t>(static_cast<const XMLByte*>(found) - bytes);
                }
                character(bytes[i]);
                continue;
            }
            if (width_ == 0) {
                start_[started_++] = bytes[i];
                if (started_ == sizeof start_)
                    chooseWidth();
                continue;
            }
            unit_[filled_++] = bytes[i];
            if (filled_ == width_) {
                filled_ = 0;
                character(unitValue());
            }
        }
    }

private:
    enum class State {
        Text,
        Open,        // after '<'
        Bang,        // after "<!"
        Comment,     // inside "<!--"
        Cdata,       // inside "<![": until "]]>"
        Instruction, // inside "<?"
        EndTag,
        ElementName,
        Tag, // between attributes
        Name,
        AfterName, // white space after an attribute's name, before its "="
        Value,     // after "=", then inside the quoted value
    };

    void chooseWidth() {
        const XMLByte* b = start_;
        if (b[0] == 0 && b[1] == 0 && (b[2] == 0xFE || b[2] == 0) && (b[3] == 0xFF || b[3] == '<'))
            setWidth(4, true);
        else if ((b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) ||
                 (b[0] == '<' && b[1] == 0 && b[2] == 0 && b[3] == 0))
            setWidth(4, false);
        else if ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0 && b[1] == '<'))
            setWidth(2, true);
        else if ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == '<' && b[1] == 0))
            setWidth(2, false);
        else
            setWidth(1, false);
        const std::size_t started = started_;
        started_ = 0;
        for (std::size_t i = 0; i < started; ++i) {
            unit_[filled_++] = start_[i];
            if (filled_ == width_) {
                filled_ = 0;
                character(unitValue());
            }
        }
    }
    void setWidth(std::size_t width, bool bigEndian) {
        width_ = width;
        bigEndian_ = bigEndian;
    }
    std::uint32_t unitValue() const {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < width_; ++i) {
            const std::size_t at = bigEndian_ ? i : width_ - 1 - i;
            value = (value << 8) | unit_[at];
        }
        return value;
    }
    static bool isSpace(std::uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    void character(std::uint32_t c) {
        switch (state_) {
        case State::Text:
            if (c == '<')
                state_ = State::Open;
            break;
        case State::Open:
            if (c == '!') {
                state_ = State::Bang;
                run_ = 0;
            } else if (c == '?') {
                state_ = State::Instruction;
            } else if (c == '/') {
                state_ = State::EndTag;
            } else {
                state_ = State::ElementName;
                declarations_ = 0;
            }
            break;
        case State::Bang:
            // "<!--" opens a comment, "<![" a CDATA section; anything else (a document type
            // declaration, which the parser refuses) is read like a tag.
            if (c == '-' && ++run_ == 2) {
                state_ = State::Comment;
                run_ = 0;
            } else if (c == '[' && run_ == 0) {
                state_ = State::Cdata;
            } else if (c != '-') {
                state_ = c == '>' ? State::Text : State::EndTag;
            }
            break;
        case State::Comment:
        case State::Cdata: {
            // "-->" ends a comment, "]]>" a CDATA section.
            const std::uint32_t closing = state_ == State::Comment ? '-' : ']';
            if (c == '>' && run_ >= 2)
                state_ = State::Text;
            run_ = c == closing ? run_ + 1 : 0;
            break;
        }
        case State::Instruction:
            if (c == '>' && run_ == 1)
                state_ = State::Text;
            run_ = c == '?' ? 1 : 0;
            break;
        case State::EndTag:
            if (c == quote_)
                quote_ = 0;
            else if (!quote_ && (c == '"' || c == '\''))
                quote_ = c;
            else if (!quote_ && c == '>')
                state_ = State::Text;
            break;
        case State::ElementName:
        case State::Tag:
            if (c == '>') {
                state_ = State::Text;
            } else if (isSpace(c) || c == '/') {
                state_ = State::Tag;
            } else if (state_ == State::Tag) {
                state_ = State::Name;
                nameLength_ = 0;
                name(c);
            }
            break;
        case State::Name:
            if (c == '=' || isSpace(c) || c == '>' || c == '/') {
                endName();
                state_ = c == '='     ? State::Value
                         : c == '>'   ? State::Text
                         : isSpace(c) ? State::AfterName
                                      : State::Tag;
            } else {
                name(c);
            }
            break;
        case State::AfterName:
            // XML allows white space on either side of "=": the quote after "a =" opens the
            // value, never a name.
            if (c == '=') {
                state_ = State::Value;
            } else if (c == '>') {
                state_ = State::Text;
            } else if (c == '/') {
                state_ = State::Tag;
            } else if (!isSpace(c)) {
                state_ = State::Name;
                nameLength_ = 0;
                name(c);
            }
            break;
        case State::Value:
            if (quote_ == 0) {
                if (c == '"' || c == '\'')
                    quote_ = c;
                else if (c == '>')
                    state_ = State::Text;
            } else if (c == quote_) {
                quote_ = 0;
                state_ = State::Tag;
            }
            break;
        }
    }
    void name(std::uint32_t c) {
        if (nameLength_ < sizeof name_)
            name_[nameLength_] = c < 0x80 ? static_cast<char>(c) : '?';
        ++nameLength_;
    }
    void endName() {
        const std::string_view n(name_, std::min(nameLength_, sizeof name_));
        if ((nameLength_ == 5 && n == "xmlns") || (nameLength_ > 5 && n == "xmlns:")) {
            if (++declarations_ > limit_)
                throw XmlRefusedError(XmlRefusedError::Cause::NAMESPACES,
                                      "an element declares more than " + std::to_string(limit_) +
                                          " namespaces");
        }
    }

    std::size_t limit_;
    XMLByte start_[4] = {};
    std::size_t started_ = 0;
    std::size_t width_ = 0;
    bool bigEndian_ = false;
    XMLByte unit_[4] = {};
    std::size_t filled_ = 0;
    State state_ = State::Text;
    std::size_t run_ = 0;
    std::uint32_t quote_ = 0;
    char name_[6] = {};
    std::size_t nameLength_ = 0;
    std::size_t declarations_ = 0;
};

/// The bytes of another stream, scanned as they pass.
class DeclarationScanStream : public BinInputStream {
public:
    DeclarationScanStream(BinInputStream* inner, std::size_t limit) : inner_(inner), scan_(limit) {}
    XMLFilePos curPos() const override { return inner_->curPos(); }
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
        const XMLSize_t read = inner_->readBytes(toFill, maxToRead);
        scan_.scan(toFill, read);
        return read;
    }
    const XMLCh* getContentType() const override { return inner_->getContentType(); }
    const XMLCh* getEncoding() const override { return inner_->getEncoding(); }

private:
    std::unique_ptr<BinInputStream> inner_;
    DeclarationScan scan_;
};

/// Another input source whose bytes are scanned for namespace declarations as they pass.
class DeclarationScanSource : public InputSource {
public:
    DeclarationScanSource(const InputSource& inner, std::size_t limit)
        : InputSource(inner.getSystemId(), inner.getPublicId()), inner_(inner), limit_(limit) {
        if (inner.getEncoding())
            setEncoding(inner.getEncoding());
        setIssueFatalErrorIfNotFound(inner.getIssueFatalErrorIfNotFound());
    }
    BinInputStream* makeStream() const override {
        BinInputStream* stream = inner_.makeStream();
        return stream ? new DeclarationScanStream(stream, limit_) : nullptr;
    }

private:
    const InputSource& inner_;
    std::size_t limit_;
};

/// Declarations are never reported: a DOCTYPE ends the parse before any is read. Installed
/// only so that the streaming reader hears of every DOCTYPE, whatever lexical handler its
/// user sets or unsets.
class NoDeclarations : public DeclHandler {
public:
    void elementDecl(const XMLCh* const, const XMLCh* const) override {}
    void attributeDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                       const XMLCh* const, const XMLCh* const) override {}
    void internalEntityDecl(const XMLCh* const, const XMLCh* const) override {}
    void externalEntityDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}
};

NoDeclarations noDeclarations;

/// Hears every element of a streaming parse, whatever content handler the reader's user sets
/// or unsets (the reader then reports elements to its advanced handlers still).
class SaxDepthGuard : public XMLDocumentHandler {
public:
    explicit SaxDepthGuard(const XercesParserOptions& options)
        : guard_(options.maxDepth),
          namespaces_(options.maxNamespacesPerElement, options.maxNamespacesInScope) {}
    void startElement(const XMLElementDecl&, const unsigned int, const XMLCh* const,
                      const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count,
                      const bool isEmpty, const bool) override {
        guard_.enter();
        namespaces_.enter(attributes, count);
        if (isEmpty) {
            namespaces_.leave();
            guard_.leave();
        }
    }
    void endElement(const XMLElementDecl&, const unsigned int, const bool,
                    const XMLCh* const) override {
        namespaces_.leave();
        guard_.leave();
    }
    void startDocument() override { reset(); }
    void resetDocument() override { reset(); }
    void endDocument() override {}
    void docCharacters(const XMLCh* const, const XMLSize_t, const bool) override {}
    void docComment(const XMLCh* const) override {}
    void docPI(const XMLCh* const, const XMLCh* const) override {}
    void endEntityReference(const XMLEntityDecl&) override {}
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
    void startEntityReference(const XMLEntityDecl&) override {}
    void XMLDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                 const XMLCh* const) override {}

private:
    void reset() {
        guard_.reset();
        namespaces_.reset();
    }
    DepthGuard guard_;
    NamespaceGuard namespaces_;
};

/// The library's streaming reader with the refusals of the factory.
class GuardedSaxReader : public SAX2XMLReaderImpl {
public:
    explicit GuardedSaxReader(const XercesParserOptions& options)
        : depth_(options), maxNamespacesPerElement_(options.maxNamespacesPerElement) {
        setDeclarationHandler(&noDeclarations);
        installAdvDocHandler(&depth_);
    }
    using SAX2XMLReaderImpl::parse;
    void parse(const InputSource& source) override {
        SAX2XMLReaderImpl::parse(DeclarationScanSource(source, maxNamespacesPerElement_));
    }
    ~GuardedSaxReader() override { removeAdvDocHandler(&depth_); }
    void doctypeDecl(const DTDElementDecl&, const XMLCh* const, const XMLCh* const, const bool,
                     const bool) override {
        refuseDoctype();
    }

private:
    SaxDepthGuard depth_;
    std::size_t maxNamespacesPerElement_;
};

/// The library's DOM builder with the refusals of the factory.
class GuardedDomParser : public XercesDOMParser {
public:
    explicit GuardedDomParser(const XercesParserOptions& options)
        : guard_(options.maxDepth),
          namespaces_(options.maxNamespacesPerElement, options.maxNamespacesInScope) {}
    void startDocument() override {
        guard_.reset();
        namespaces_.reset();
        XercesDOMParser::startDocument();
    }
    void doctypeDecl(const DTDElementDecl&, const XMLCh* const, const XMLCh* const, const bool,
                     const bool) override {
        refuseDoctype();
    }
    void startElement(const XMLElementDecl& decl, const unsigned int urlId,
                      const XMLCh* const prefix, const RefVectorOf<XMLAttr>& attributes,
                      const XMLSize_t count, const bool isEmpty, const bool isRoot) override {
        guard_.enter();
        namespaces_.enter(attributes, count);
        const std::size_t depth = guard_.depth();
        XercesDOMParser::startElement(decl, urlId, prefix, attributes, count, isEmpty, isRoot);
        if (isEmpty && guard_.depth() == depth) {
            namespaces_.leave();
            guard_.leave();
        }
    }
    void endElement(const XMLElementDecl& decl, const unsigned int urlId, const bool isRoot,
                    const XMLCh* const prefix) override {
        namespaces_.leave();
        guard_.leave();
        XercesDOMParser::endElement(decl, urlId, isRoot, prefix);
    }

private:
    DepthGuard guard_;
    NamespaceGuard namespaces_;
};

} // namespace

template <class Parser> HardenedParser<Parser>::HardenedParser() = default;
template <class Parser> HardenedParser<Parser>::HardenedParser(HardenedParser&&) noexcept = default;
template <class Parser>
HardenedParser<Parser>& HardenedParser<Parser>::operator=(HardenedParser&& other) noexcept {
    // The old parser goes before the security manager it points to.
    parser_.reset();
    security_ = std::move(other.security_);
    externalSchemaLocation_ = std::move(other.externalSchemaLocation_);
    maxNamespacesPerElement_ = other.maxNamespacesPerElement_;
    parser_ = std::move(other.parser_);
    return *this;
}
template <class Parser> HardenedParser<Parser>::~HardenedParser() {
    parser_.reset();
}

template <> void HardenedParser<SAX2XMLReaderImpl>::parse(const InputSource& source) {
    parser_->parse(source); // the guarded reader scans it
}
template <> void HardenedParser<XercesDOMParser>::parse(const InputSource& source) {
    parser_->parse(DeclarationScanSource(source, maxNamespacesPerElement_));
}

template class HardenedParser<SAX2XMLReaderImpl>;
template class HardenedParser<XercesDOMParser>;

HardenedSaxReader XercesParserFactory::createSaxReader(XMLEntityResolver& resolver,
                                                       const XercesParserOptions& options) {
    HardenedSaxReader result;
    result.security_ = std::make_unique<SecurityManager>();
    result.security_->setEntityExpansionLimit(options.entityExpansionLimit);
    result.externalSchemaLocation_ = options.externalSchemaLocation;
    result.maxNamespacesPerElement_ = options.maxNamespacesPerElement;
    result.parser_ = std::make_unique<GuardedSaxReader>(options);
    SAX2XMLReaderImpl& r = *result.parser_;
    r.setFeature(XMLUni::fgSAX2CoreValidation, options.validate);
    r.setFeature(XMLUni::fgXercesDynamic, false);
    r.setFeature(XMLUni::fgSAX2CoreNameSpaces, options.validate || options.namespaces);
    r.setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, false);
    r.setFeature(XMLUni::fgXercesSchema, options.validate);
    r.setFeature(XMLUni::fgXercesSchemaFullChecking, options.validate);
    r.setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    r.setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    // A document that fails validation is not read at all: the read ends at its first error.
    r.setFeature(XMLUni::fgXercesValidationErrorAsFatal, options.validate);
    r.setFeature(XMLUni::fgXercesContinueAfterFatalError, false);
    r.setProperty(XMLUni::fgXercesSecurityManager, result.security_.get());
    if (options.validate && !result.externalSchemaLocation_.empty())
        r.setProperty(XMLUni::fgXercesSchemaExternalSchemaLocation,
                      result.externalSchemaLocation_.data());
    r.setXMLEntityResolver(&resolver);
    return result;
}

HardenedDomParser XercesParserFactory::createDomParser(XMLEntityResolver& resolver,
                                                       const XercesParserOptions& options) {
    HardenedDomParser result;
    result.security_ = std::make_unique<SecurityManager>();
    result.security_->setEntityExpansionLimit(options.entityExpansionLimit);
    result.externalSchemaLocation_ = options.externalSchemaLocation;
    result.maxNamespacesPerElement_ = options.maxNamespacesPerElement;
    result.parser_ = std::make_unique<GuardedDomParser>(options);
    XercesDOMParser& p = *result.parser_;
    p.setValidationScheme(options.validate ? XercesDOMParser::Val_Always
                                           : XercesDOMParser::Val_Never);
    p.setDoNamespaces(options.validate || options.namespaces);
    p.setDoSchema(options.validate);
    p.setValidationSchemaFullChecking(options.validate);
    // A document that fails validation is not read at all: the read ends at its first error.
    p.setValidationConstraintFatal(options.validate);
    p.setExitOnFirstFatalError(true);
    if (options.validate && !result.externalSchemaLocation_.empty())
        p.setExternalSchemaLocation(result.externalSchemaLocation_.c_str());
    p.setXMLEntityResolver(&resolver);
    p.setDisableDefaultEntityResolution(true);
    p.setLoadExternalDTD(false);
    p.setSecurityManager(result.security_.get());
    p.setDoXInclude(false);
    p.setCreateEntityReferenceNodes(false);
    return result;
}
