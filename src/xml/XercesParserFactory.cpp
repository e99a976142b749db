#include "xml/XercesParserFactory.h"

#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

using namespace xercesc;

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
    result.parser_ = std::make_unique<SAX2XMLReaderImpl>();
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
    result.parser_ = std::make_unique<XercesDOMParser>();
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
