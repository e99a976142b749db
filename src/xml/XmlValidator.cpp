#include "xml/XmlValidator.h"

#include "xml/ReaderInputSource.h"
#include "xml/XercesParserFactory.h"
#include "xml/XmlErrorRecorder.h"
#include "xml/XmlStrings.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/XMLException.hpp>

using namespace xercesc;

namespace {

XercesParserOptions validating(std::u16string_view externalSchemaLocation) {
    XercesParserOptions options;
    options.validate = true;
    options.externalSchemaLocation = std::u16string(externalSchemaLocation);
    return options;
}
} // namespace

struct XmlValidator::Impl {
    Impl(XMLEntityResolver& resolver, std::u16string_view externalSchemaLocation)
        : reader(
              XercesParserFactory::createSaxReader(resolver, validating(externalSchemaLocation))) {
        reader->setErrorHandler(&errorHandler);
    }
    // Validators run on workers (an import's check, an export's documents); the log is the
    // program's, so the first error goes back to the caller through `getLastError` instead.
    XmlErrorRecorder errorHandler{false};
    HardenedSaxReader reader; // after the error handler it points to: destroyed first
};

XmlValidator::XmlValidator(XMLEntityResolver& resolver, std::u16string_view externalSchemaLocation)
    : d_(std::make_unique<Impl>(resolver, externalSchemaLocation)) {}

XmlValidator::~XmlValidator() = default;

bool XmlValidator::validate(std::string_view xml) {
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(),
                             kDocumentSystemId, false);
    // The parse reads the caller's bytes in place: a copy would double the input's cost.
    source.setCopyBufToStream(false);
    return parse(source);
}

bool XmlValidator::validate(const Reader& read) {
    const ReaderInputSource source(read, kDocumentSystemId);
    return parse(source);
}

bool XmlValidator::parse(const InputSource& source) {
    lastError_.clear();
    d_->errorHandler.resetErrors();
    try {
        d_->reader->parse(source);
    } catch (const XMLException& e) {
        lastError_ = XmlStrings::toUtf8(e.getMessage());
        return false;
    } catch (const std::exception& e) {
        lastError_ = e.what();
        return false;
    }
    if (d_->reader->getErrorCount() == 0)
        return true;
    lastError_ = d_->errorHandler.firstError().empty() ? std::string("Validation of XML failed.")
                                                       : d_->errorHandler.firstError();
    return false;
}
