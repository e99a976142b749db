#pragma once

#include "services/KaError.h"

#include <functional>
#include <optional>
#include <utility>

/// The value of an endpoint operation that produces none.
struct NoValue {};

/// What an account endpoint operation ends with: its outcome (0, `OK`, is success; the other
/// values are the operation's own), the record it produced, and the error that explains a
/// failure. A plain value, handed to the caller's thread by value. The error is declared after
/// the value, so it is destroyed first.
template <class T, class Outcome> class KaClientResult {
public:
    KaClientResult(Outcome resultOutcome, std::optional<T> resultValue,
                   std::optional<KaRestError> resultError)
        : outcome(resultOutcome), value(std::move(resultValue)), error(std::move(resultError)) {}

    /// The outcome with a copy of the error and no value.
    static KaClientResult err(Outcome resultOutcome, const KaRestError& resultError) {
        return KaClientResult(resultOutcome, std::nullopt, resultError);
    }
    /// The outcome alone (`ABORTED`, `NOT_FOUND` and the like).
    static KaClientResult withoutValue(Outcome resultOutcome) {
        return KaClientResult(resultOutcome, std::nullopt, std::nullopt);
    }
    /// `OK` with the value.
    static KaClientResult ok(T resultValue) {
        return KaClientResult(Outcome::OK, std::move(resultValue), std::nullopt);
    }

    Outcome outcome;
    std::optional<T> value;
    std::optional<KaRestError> error;
};

/// Asked before a guarded operation sends anything: true means it must not be sent (the login
/// has ended). Always holds a callable; asking an empty one throws std::bad_function_call.
class RequestGuard {
public:
    explicit RequestGuard(std::function<bool()> stopCheck) : check(std::move(stopCheck)) {}
    bool operator()() const { return check(); }

private:
    std::function<bool()> check;
};
