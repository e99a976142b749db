#include "xml/XercesParserFactory.h"

#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax2/DeclHandler.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>

#include <string>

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
    explicit SaxDepthGuard(std::size_t maxDepth) : guard_(maxDepth) {}
    void startElement(const XMLElementDecl&, const unsigned int, const XMLCh* const,
                      const RefVectorOf<XMLAttr>&, const XMLSize_t, const bool isEmpty,
                      const bool) override {
        guard_.enter();
        if (isEmpty)
            guard_.leave();
    }
    void endElement(const XMLElementDecl&, const unsigned int, const bool,
                    const XMLCh* const) override {
        guard_.leave();
    }
    void startDocument() override { guard_.reset(); }
    void resetDocument() override { guard_.reset(); }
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
    DepthGuard guard_;
};

/// The library's streaming reader with the refusals of the factory.
class GuardedSaxReader : public SAX2XMLReaderImpl {
public:
    explicit GuardedSaxReader(std::size_t maxDepth) : depth_(maxDepth) {
        setDeclarationHandler(&noDeclarations);
        installAdvDocHandler(&depth_);
    }
    ~GuardedSaxReader() override { removeAdvDocHandler(&depth_); }
    void doctypeDecl(const DTDElementDecl&, const XMLCh* const, const XMLCh* const, const bool,
                     const bool) override {
        refuseDoctype();
    }

private:
    SaxDepthGuard depth_;
};

/// The library's DOM builder with the refusals of the factory.
class GuardedDomParser : public XercesDOMParser {
public:
    explicit GuardedDomParser(std::size_t maxDepth) : guard_(maxDepth) {}
    void startDocument() override {
        guard_.reset();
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
        const std::size_t depth = guard_.depth();
        XercesDOMParser::startElement(decl, urlId, prefix, attributes, count, isEmpty, isRoot);
        if (isEmpty && guard_.depth() == depth)
            guard_.leave();
    }
    void endElement(const XMLElementDecl& decl, const unsigned int urlId, const bool isRoot,
                    const XMLCh* const prefix) override {
        guard_.leave();
        XercesDOMParser::endElement(decl, urlId, isRoot, prefix);
    }

private:
    DepthGuard guard_;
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
    parser_ = std::move(other.parser_);
    return *this;
}
template <class Parser> HardenedParser<Parser>::~HardenedParser() {
    parser_.reset();
}

template class HardenedParser<SAX2XMLReaderImpl>;
template class HardenedParser<XercesDOMParser>;

HardenedSaxReader XercesParserFactory::createSaxReader(XMLEntityResolver& resolver,
                                                       const XercesParserOptions& options) {
    HardenedSaxReader result;
    result.security_ = std::make_unique<SecurityManager>();
    result.security_->setEntityExpansionLimit(options.entityExpansionLimit);
    result.externalSchemaLocation_ = options.externalSchemaLocation;
    result.parser_ = std::make_unique<GuardedSaxReader>(options.maxDepth);
    SAX2XMLReaderImpl& r = *result.parser_;
    r.setFeature(XMLUni::fgSAX2CoreValidation, options.validate);
    r.setFeature(XMLUni::fgXercesDynamic, false);
    r.setFeature(XMLUni::fgSAX2CoreNameSpaces, options.validate || options.namespaces);
    r.setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, false);
    r.setFeature(XMLUni::fgXercesSchema, options.validate);
    r.setFeature(XMLUni::fgXercesSchemaFullChecking, options.validate);
    r.setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    r.setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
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
    result.parser_ = std::make_unique<GuardedDomParser>(options.maxDepth);
    XercesDOMParser& p = *result.parser_;
    p.setValidationScheme(options.validate ? XercesDOMParser::Val_Always
                                           : XercesDOMParser::Val_Never);
    p.setDoNamespaces(options.validate || options.namespaces);
    p.setDoSchema(options.validate);
    p.setValidationSchemaFullChecking(options.validate);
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
