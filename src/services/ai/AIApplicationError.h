#pragma once

#include "services/KaError.h"

/// An error of the AI assistant's own rules (no model of a type, terms not confirmed, ...),
/// raised by the clients before anything is sent. Its reason text is the reason's name.
class AIApplicationError : public KaError {
public:
    explicit AIApplicationError(KaErrorReason reason);
};
