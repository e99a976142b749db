#pragma once

#include <string>

/// Writes a warning of the model to the program's log (through the toolkit's log, which the
/// log manager routes to the log file). Any thread.
void logModelWarning(const std::string& message);
