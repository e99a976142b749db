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

/// Adds the state of a file as `saveState` writes it (`{"applicationAccount", "accounts":[...],
/// "pending":[...]}`, each account as POST /control/accounts takes it; only "accounts" is
/// required). Throws std::runtime_error naming the file when it is not JSON or not that shape;
/// then nothing of it was added.
void loadState(FakeService& service, const std::filesystem::path& file);

/// The application account, every account with its password and every pending code as JSON
/// text: the test data a fresh fake can start from (`--state`).
std::string stateJson(const FakeService& service);

/// Writes `stateJson` to the file whole (a temporary file renamed over it). Throws
/// std::runtime_error when it cannot.
void saveState(const FakeService& service, const std::filesystem::path& file);

/// The recorder as JSON text (the form GET /control/requests answers), secrets masked.
std::string recordedRequestsJson(const FakeService& service);

} // namespace kafake
