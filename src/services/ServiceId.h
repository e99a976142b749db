#pragma once

/// The services whose availability is watched separately. Any other value counts as GLOBAL
/// where a status is looked up.
enum class ServiceId { GLOBAL = 0, AI_QUERY = 1, AI_DIALOG = 2 };
