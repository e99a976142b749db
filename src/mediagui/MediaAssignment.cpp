/*
 * Assigns a chosen media file to one text and leaves the search for the other texts' files to
 * MediaMatcher. The matcher gets a test for media files, the remembered answer to the question and
 * a callback that opens the question box. The remembered answer is read under the same preference
 * id the box is opened with, so the two must stay equal.
 */
#include "mediagui/MediaAssignment.h"

#include "dialogs/MessageDlg.h"
#include "filedialogs/Files.h"
#include "gui/Fonts.h"
#include "gui/GuiSizes.h"
#include "media/MediaMatcher.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

namespace {

bool isMediaPath(const kastr& path) {
    return Files::isMediaFile(Converter::kastr2wxstr(path));
}

} // namespace

void MediaAssignment::assignMedia(wxTopLevelWindow* parent, const std::shared_ptr<Text>& text,
                                  const kastr& mediaPath) {
    if (!text)
        return;
    // The question goes in as a callback, so the box is built only if the matcher calls it.
    MediaMatcher::assignMedia(
        text, mediaPath, &isMediaPath,
        MessageDlg::getSuppressedAnswer(PREFID_ASSIGN_FOUND_MEDIA_HINT, MessageDlg::YES_NO),
        [parent] { return askForAssignment(parent); });
}

bool MediaAssignment::askForAssignment(wxTopLevelWindow* parent) {
    MessageDlg box(parent, wxString(), MessageDlg::NONE);
    box.addLabel(uiText("ASSIGN_FOUND_MEDIA_TITLE"), FontName::MESSAGE, ZERO_BASE, false);
    box.addLabel(uiText("ASSIGN_FOUND_MEDIA_TEXT"), DIALOG_PADDING_BIG_BASE, false);
    box.addLabel(uiText("ASSIGN_FOUND_MEDIA_QUESTION"), DIALOG_PADDING_BIG_BASE, false);
    box.addButton(MessageDlg::ID_YES, "ASSIGN_FOUND_MEDIA_ASSIGN");
    box.addButton(MessageDlg::ID_NO, "ASSIGN_FOUND_MEDIA_SKIP");
    box.setFocusButtonAfterShow(MessageDlg::ID_YES);
    box.setDefaultCloseAction(MessageDlg::ID_NO); // closing the box answers "Skip"
    return box.open(PREFID_ASSIGN_FOUND_MEDIA_HINT) == MessageDlg::ID_YES;
}
