/*
 * Logs each parser report as a heading whose log level follows the severity, then the details
 * through printException, which uses the error level even for warnings. No handler throws to stop
 * the parse.
 */
#include "files/XmlErrorHandler.h"

#include <string>

#include <wx/log.h>
#include <xercesc/util/TransService.hpp>

XmlErrorHandler::~XmlErrorHandler() = default;

void XmlErrorHandler::warning(const xercesc::SAXParseException& e) {
    wxLogMessage("[XERCES WARNING]");
    printException(e);
}

void XmlErrorHandler::error(const xercesc::SAXParseException& e) {
    wxLogWarning("[XERCES ERROR]");
    printException(e);
}

void XmlErrorHandler::fatalError(const xercesc::SAXParseException& e) {
    wxLogError("[XERCES FATAL ERROR]");
    printException(e);
}

void XmlErrorHandler::printException(const xercesc::SAXParseException& e) {
    std::string message;
    try {
        xercesc::TranscodeToStr utf8(e.getMessage(), "UTF-8");
        message.assign(reinterpret_cast<const char*>(utf8.str()), utf8.length());
    } catch (...) {
        // A message that fails to convert must not hide the position, so line and column are still
        // logged.
        message = "(message not readable)";
    }
    const std::string line = "XML-Fehler: " + message + " (Zeile " +
                             std::to_string(e.getLineNumber()) + ", Spalte " +
                             std::to_string(e.getColumnNumber()) + ")";
    // Passed as an argument because a percent sign in the message would otherwise be read as a
    // format.
    wxLogError("%s", wxString::FromUTF8(line));
}
