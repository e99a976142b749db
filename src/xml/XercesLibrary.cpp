#include "xml/XercesLibrary.h"

#include "xml/XmlStrings.h"

#include <wx/log.h>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLNetAccessor.hpp>

using namespace xercesc;

bool XercesLibrary::initXerces() {
    try {
        XMLPlatformUtils::Initialize("en_US");
    } catch (const XMLException& e) {
        wxLogWarning("Failed to initialize Xerces-C - %s",
                     wxString::FromUTF8(XmlStrings::toUtf8(e.getMessage())));
        return false;
    }
    // The Debian build fetches URLs through libcurl. Documents come from other people, so no
    // reference in them may reach the network: without an accessor the library refuses URLs.
    delete XMLPlatformUtils::fgNetAccessor;
    XMLPlatformUtils::fgNetAccessor = nullptr;
    return true;
}

void XercesLibrary::terminateXerces() {
    XMLPlatformUtils::Terminate();
}

XercesLibrary::Scope::Scope() : ok_(initXerces()) {}

XercesLibrary::Scope::~Scope() {
    if (ok_)
        terminateXerces();
}
