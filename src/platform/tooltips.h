#pragma once

namespace platform {

/// Hides every tooltip of the program that is shown now. The toolkit hides a tooltip when the
/// pointer leaves its window or a key or button is pressed on the program's windows; a dialog,
/// file chooser or menu that opens meanwhile (from the keyboard, a timer or a menu) would keep it
/// on the screen above itself. The next tooltip shows as usual. GUI thread only.
void hideToolTips();

} // namespace platform
