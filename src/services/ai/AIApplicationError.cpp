/*
 * Hands the reason to the base error and adds its own type.
 */
#include "services/ai/AIApplicationError.h"

AIApplicationError::AIApplicationError(KaErrorReason reason) : KaError(reason) {
    addType(KaErrorType::AIApplicationError);
}
