#pragma once

#include "files/XmlErrorHandler.h"

#include <string>
#include <xercesc/sax/ErrorHandler.hpp>

/// The error handler that the XML loader and validator install: keeps the first error (or fatal
/// error) as one line, so the caller can report why a document was refused, and, when made
/// logging, logs every warning, error and fatal error of the parser through `XmlErrorHandler`.
/// Never throws. The parser counts the errors.
class XmlErrorRecorder : public xercesc::ErrorHandler {
public:
    /// A quiet recorder touches no log: it serves parsers that run on worker threads, where the
    /// caller reports the first error itself.
    explicit XmlErrorRecorder(bool logging = true) : logging_(logging) {}

    void warning(const xercesc::SAXParseException& e) override;
    void error(const xercesc::SAXParseException& e) override;
    void fatalError(const xercesc::SAXParseException& e) override;
    void resetErrors() override { firstError_.clear(); }

    /// "message (line L, column C)" of the first error since the last reset; empty when none.
    const std::string& firstError() const { return firstError_; }

private:
    void record(const xercesc::SAXParseException& e);
    XmlErrorHandler log_;
    bool logging_;
    std::string firstError_;
};
