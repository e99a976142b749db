/*
 * Forwards parser reports to the log when logging is on and keeps the first error or fatal error
 * as text; a warning is logged at most and never reaches `firstError_`.
 */
#include "xml/XmlErrorRecorder.h"

#include "xml/XmlStrings.h"

#include <xercesc/sax/SAXParseException.hpp>

void XmlErrorRecorder::warning(const xercesc::SAXParseException& e) {
    if (logging_)
        log_.warning(e);
}

void XmlErrorRecorder::error(const xercesc::SAXParseException& e) {
    if (logging_)
        log_.error(e);
    record(e);
}

void XmlErrorRecorder::fatalError(const xercesc::SAXParseException& e) {
    if (logging_)
        log_.fatalError(e);
    record(e);
}

void XmlErrorRecorder::record(const xercesc::SAXParseException& e) {
    // Later errors are often consequences of the first, so they must not overwrite it.
    if (!firstError_.empty())
        return;
    firstError_ = XmlStrings::toUtf8(e.getMessage()) + " (line " +
                  std::to_string(static_cast<long long>(e.getLineNumber())) + ", column " +
                  std::to_string(static_cast<long long>(e.getColumnNumber())) + ")";
}
