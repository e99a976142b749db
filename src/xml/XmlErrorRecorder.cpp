#include "xml/XmlErrorRecorder.h"

#include "xml/XmlStrings.h"

#include <wx/log.h>
#include <xercesc/sax/SAXParseException.hpp>

void XmlErrorRecorder::warning(const xercesc::SAXParseException& e) {
    record("[XERCES WARNING]", e, false);
}

void XmlErrorRecorder::error(const xercesc::SAXParseException& e) {
    record("[XERCES ERROR]", e, true);
}

void XmlErrorRecorder::fatalError(const xercesc::SAXParseException& e) {
    record("[XERCES FATAL ERROR]", e, true);
}

void XmlErrorRecorder::record(const char* kind, const xercesc::SAXParseException& e, bool isError) {
    const std::string message = XmlStrings::toUtf8(e.getMessage());
    const auto line = static_cast<long long>(e.getLineNumber());
    const auto column = static_cast<long long>(e.getColumnNumber());
    wxLogWarning("%s", kind);
    wxLogWarning("XML-Fehler: %s (Zeile %lld, Spalte %lld)", wxString::FromUTF8(message), line,
                 column);
    if (isError && firstError_.empty())
        firstError_ =
            message + " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}
