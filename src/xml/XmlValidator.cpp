#include "xml/XmlValidator.h"

#include "xml/XmlErrorRecorder.h"
#include "xml/XmlStrings.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

using namespace xercesc;

namespace {
constexpr XMLSize_t kEntityExpansionLimit = 1000;
const char16_t kSystemId[] = u"KA_PROJECT";
} // namespace

struct XmlValidator::Impl {
    explicit Impl(XMLEntityResolver& r) : resolver(r) {
        security.setEntityExpansionLimit(kEntityExpansionLimit);
    }
    XMLEntityResolver& resolver;
    XmlErrorRecorder errorHandler;
    SecurityManager security;
    std::unique_ptr<SAX2XMLReaderImpl> reader; // after what it points to: destroyed first
};

XmlValidator::XmlValidator(XMLEntityResolver& resolver) : d_(std::make_unique<Impl>(resolver)) {
    d_->reader = std::make_unique<SAX2XMLReaderImpl>();
    SAX2XMLReaderImpl& r = *d_->reader;
    r.setFeature(XMLUni::fgSAX2CoreValidation, true);
    r.setFeature(XMLUni::fgXercesDynamic, false);
    r.setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    r.setFeature(XMLUni::fgXercesSchema, true);
    r.setFeature(XMLUni::fgXercesSchemaFullChecking, true);
    r.setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    r.setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    r.setProperty(XMLUni::fgXercesSecurityManager, &d_->security);
    r.setErrorHandler(&d_->errorHandler);
    r.setXMLEntityResolver(&d_->resolver);
}

XmlValidator::~XmlValidator() {
    d_->reader.reset();
}

bool XmlValidator::validate(std::string_view xml) {
    lastError_.clear();
    d_->errorHandler.resetErrors();
    try {
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(),
                                 kSystemId, false);
        d_->reader->parse(source);
    } catch (const XMLException& e) {
        lastError_ = XmlStrings::toUtf8(e.getMessage());
        return false;
    }
    if (d_->reader->getErrorCount() == 0)
        return true;
    lastError_ = d_->errorHandler.firstError().empty() ? std::string("Validation of XML failed.")
                                                       : d_->errorHandler.firstError();
    return false;
}
