#pragma once

#include "utils/kastr.h"

#include <memory>

class Text;
class wxTopLevelWindow;

/// Assigning a media file chosen for one text, with the offer to repair the other texts of the
/// project from the same folder (the media bar and the text edit dialog call it). GUI thread.
class MediaAssignment {
public:
    /// Assigns the path to the text and, unless the user declines (now, or by a remembered
    /// answer), the matches of its folder to the other texts, in one undo step. The question
    /// comes only when there are matches. Nothing happens for a null text.
    static void assignMedia(wxTopLevelWindow* parent, const std::shared_ptr<Text>& text,
                            const kastr& mediaPath);
    /// Asks whether to assign the media files found; true when the user chose "Assign". Closing
    /// the box counts as "Skip"; the box offers "Do not show again".
    static bool askForAssignment(wxTopLevelWindow* parent);
};
