#pragma once

#include <string>

/// Writes one line of the service client to this run's log, after the prefix "RynClient: " that
/// every line of the client carries (the tests and the support find the client's lines by it).
/// May be called from any thread.
void logRynClientLine(const std::string& text);
