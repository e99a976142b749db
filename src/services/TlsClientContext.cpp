/*
 * Builds a new client context on each call, after a set-up of the TLS library that runs once per
 * process.
 */
#include "services/TlsClientContext.h"

#include <Poco/Net/PrivateKeyPassphraseHandler.h>
#include <Poco/Net/RejectCertificateHandler.h>
#include <Poco/Net/SSLManager.h>

#include <mutex>

namespace {

void initialiseTls() {
    static std::once_flag once;
    // Concurrent first callers wait here until the set-up is complete; if it throws, the next call
    // tries again.
    std::call_once(once, [] {
        Poco::Net::initializeSSL();
        // No default context: every session is given one made below.
        Poco::Net::SSLManager::instance().initializeClient(
            nullptr, new Poco::Net::RejectCertificateHandler(false), nullptr);
    });
}

} // namespace

Poco::Net::Context::Ptr makeClientTlsContext(const std::string& caFile) {
    initialiseTls();
    Poco::Net::Context::Params params;
    params.verificationMode = Poco::Net::Context::VERIFY_STRICT;
    params.verificationDepth = 9;
    // The system's authorities are loaded only when no file is given, so a given file replaces
    // them and does not add to them.
    params.loadDefaultCAs = caFile.empty();
    params.caLocation = caFile;
    params.cipherList = "HIGH:!aNULL:!eNULL:!MD5:!RC4";
    Poco::Net::Context::Ptr context =
        new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
    context->requireMinimumProtocol(Poco::Net::Context::PROTO_TLSV1_2);
    // Chain verification alone would accept a valid certificate of another host; this adds the
    // host name check.
    context->enableExtendedCertificateVerification(true);
    return context;
}
