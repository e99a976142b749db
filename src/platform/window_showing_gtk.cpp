#include "platform/window_showing.h"

#include <wx/toplevel.h>

namespace {

// The toolkit keeps the switch protected; a member pointer formed in a derived class reads it.
struct DeferredShow : wxTopLevelWindow {
    static bool wxTopLevelWindow::*flag() { return &DeferredShow::m_deferShow; }
};

} // namespace

namespace platform {

void showWithoutWaitingForTheFrame(wxTopLevelWindow& window) {
    window.*DeferredShow::flag() = false;
}

} // namespace platform
