#pragma once

/// The program version. Logged at start-up; the default of PREFID_LAST_VERSION, against which
/// the first run of a new version is detected; the running version for the update check and the
/// online service.
inline constexpr char VERSION[] = "2026.2.0";

/// "kat " followed by VERSION: the producing software entered into exported REFI-QDA files.
inline constexpr char PRODUCT_VERSION[] = "kat 2026.2.0";
