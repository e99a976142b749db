#pragma once

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

/// Error handler for the Xerces-C parser: writes each warning, error and fatal error to the log
/// (the kind's marker at the kind's level, then one line with message, line and column at error
/// level). It neither counts nor raises: the parser goes on or stops by its own rules, and the
/// owner judges success by the parser's error count. Called on the thread of the parse.
class XmlErrorHandler : public xercesc::DefaultHandler {
public:
    ~XmlErrorHandler() override;

    void warning(const xercesc::SAXParseException& e) override;
    void error(const xercesc::SAXParseException& e) override;
    void fatalError(const xercesc::SAXParseException& e) override;

    /// Logs "XML-Fehler: <message> (Zeile <line>, Spalte <column>)" at error level.
    void printException(const xercesc::SAXParseException& e);
};
