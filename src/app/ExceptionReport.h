#pragma once

#include <string>

/// The reports the application object writes for exceptions that reach the toolkit. Each is
/// written straight into the log file (LogManager::log), past the toolkit's log levels, so it
/// is on disk even when the process ends right afterwards.
namespace ExceptionReport {

/// The report of the exception being handled (call only inside a catch block or a hook the
/// toolkit calls from one): the title line, "Thread: " with the thread's name, and either
/// "Unhandled Exception: Type=<type> Message='<message>'" for a standard exception or
/// "Unknown exception type caught"; each line ended by a line feed.
std::string describeCurrentException(const char* title);

/// The type name of a standard exception, readable ("std::runtime_error").
std::string typeName(const std::exception& e);

/// Logs the report titled "OnExceptionInMainLoop"; the caller then lets the loop go on.
void reportExceptionInMainLoop();
/// Logs the report titled "OnUnhandledException - crash imminent".
void reportUnhandledException();

} // namespace ExceptionReport
