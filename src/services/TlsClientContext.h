#pragma once

#include <Poco/Net/Context.h>

#include <string>

/// The one TLS client set-up of the program, shared by every HTTPS client: strict verification
/// of the certificate chain and of the host name, TLS 1.2 at least, and a fixed cipher list.
/// The first call also initialises the TLS library and installs, once, a handler that rejects
/// every certificate that failed verification (the library's default handler would ask on
/// standard input).
///
/// `caFile`: a file of trusted authorities (PEM) in place of the system's; empty: the system's
/// authorities as OpenSSL finds them (SSL_CERT_FILE and SSL_CERT_DIR are honoured, read when the
/// context is made).
Poco::Net::Context::Ptr makeClientTlsContext(const std::string& caFile = {});
