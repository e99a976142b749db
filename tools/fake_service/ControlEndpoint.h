#pragma once

#include "HttpListener.h"

#include <string>

namespace kafake {

class FakeService;

/// The answer of the JSON control endpoint (its own listener, paths under /control): seeds
/// accounts, reads codes, flips switches, scripts faults, reads the recorder, resets. Recorded
/// Authorization and Proxy-Authorization values leave it masked.
HttpReply controlReply(FakeService& service, const HttpRequest& request);

/// The recorder as JSON text (the form GET /control/requests answers), secrets masked.
std::string recordedRequestsJson(const FakeService& service);

} // namespace kafake
