#include "xml/XmlValidator.h"

#include "xml/XercesParserFactory.h"
#include "xml/XmlErrorRecorder.h"
#include "xml/XmlStrings.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/util/XMLException.hpp>

using namespace xercesc;

namespace {
const char16_t kSystemId[] = u"KA_PROJECT";
} // namespace

namespace {
XercesParserOptions validating() {
    XercesParserOptions options;
    options.validate = true;
    return options;
}
} // namespace

struct XmlValidator::Impl {
    explicit Impl(XMLEntityResolver& resolver)
        : reader(XercesParserFactory::createSaxReader(resolver, validating())) {
        reader->setErrorHandler(&errorHandler);
    }
    XmlErrorRecorder errorHandler;
    HardenedSaxReader reader; // after the error handler it points to: destroyed first
};

XmlValidator::XmlValidator(XMLEntityResolver& resolver) : d_(std::make_unique<Impl>(resolver)) {}

XmlValidator::~XmlValidator() = default;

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
