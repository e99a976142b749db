#pragma once

namespace katest {

/// Turns the display's mouse wheel through the X server's test extension, as a user would at
/// the pointer's place: positive notches away from the user (button 4), negative towards the
/// user (button 5). False without a display. Xlib stays out of this header: its macros clash
/// with the test framework.
bool turnWheel(int notches);

} // namespace katest
