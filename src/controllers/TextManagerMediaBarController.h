#pragma once

#include "mediagui/MediaBar.h"
#include "utils/SignalHub.h"

#include <wx/weakref.h>

class TextManager;

/// Media chosen in a media bar while no text is shown (the bar's
/// MEDIA_SELECTED_WITHOUT_PROVIDER) makes a new text with that media file: one undo step, the
/// text selected in the text manager, its edit dialog opened.
///
/// The text manager is a weak reference and the bars' connections are owned, so either side
/// may be destroyed first. Created by the main window. GUI thread only.
class TextManagerMediaBarController {
public:
    TextManagerMediaBarController() = default;
    TextManagerMediaBarController(const TextManagerMediaBarController&) = delete;
    TextManagerMediaBarController& operator=(const TextManagerMediaBarController&) = delete;

    void setTextManager(TextManager* manager);
    /// Follows the bar's choice of a media file without a text; nothing for null.
    void addMediaBar(MediaBar* bar);

    SlotResult onMediaSelectedWithoutProvider(MediaBarActionSlotData data);

private:
    wxWeakRef<TextManager> textManager;
    ScopedConnections connections;
};
