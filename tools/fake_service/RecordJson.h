#pragma once

#include "FakeService.h"

#include <jansson.h>

namespace kafake {

// The account records as JSON objects without links, in the member order of the answers: the
// service's answers add their links, the control endpoint and the state file use them as they are.

json_t* languageModelJson(const LanguageModel& model);
json_t* jobOptionsJson(const JobOptions& options);
json_t* bookingJson(const Booking& booking);
json_t* addressJson(const Address& address);

} // namespace kafake
