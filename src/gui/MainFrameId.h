#pragma once

/// The toolkit id of the main window. Windows that must find the main window without knowing it
/// (scaling, cursors, message boxes, drag images) look it up by this id.
inline constexpr int MAIN_FRAME_ID = 100;
