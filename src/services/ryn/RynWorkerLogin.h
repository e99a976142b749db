#pragma once

#include <cstdint>

/// The login a worker of the service client works for: set when the worker starts, read by what
/// the worker meets (`ServiceSession::generation` numbers the logins). Each thread has its own.
class RynWorkerLogin {
public:
    /// Marks this thread as a worker of that login (the worker's first act).
    static void set(std::uint64_t login);
    /// The login this thread works for: a worker's own, else the one under way.
    static std::uint64_t current();
    /// Whether this thread is a worker of a login that has ended: what it meets belongs to that
    /// login and is never reported.
    static bool ended();
    /// A worker that ended its own login goes on under the next one.
    static void carryOnUnderNext();
};
