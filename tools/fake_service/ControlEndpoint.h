#pragma once

#include "HttpListener.h"

#include <filesystem>
#include <string>

namespace kafake {

class FakeService;

/// The answer of the JSON control endpoint (its own listener, paths under /control): seeds
/// accounts, reads codes, flips switches, scripts faults, reads the recorder, resets. Recorded
/// Authorization and Proxy-Authorization values leave it masked.
HttpReply controlReply(FakeService& service, const HttpRequest& request);

/// Adds the accounts of a state file (`{"accounts":[...]}`, each as POST /control/accounts
/// takes it). Throws std::runtime_error naming the file when it is not JSON or not that shape;
/// then no account of it was added.
void loadState(FakeService& service, const std::filesystem::path& file);

/// The recorder as JSON text (the form GET /control/requests answers), secrets masked.
std::string recordedRequestsJson(const FakeService& service);

} // namespace kafake
