#pragma once

#include "dialogs/KaDialogBase.h"

#include <wx/frame.h>

class Player;
class VideoPanel;
class wxMoveEvent;
class wxSizeEvent;

/// The separate top-level window of one media player component: a frame with a caption over
/// the main window whose content is the video panel. It keeps the video's aspect ratio when the
/// user resizes it and hands its client size to its player as render size.
///
/// The player is not owned: its component sets it and clears it (`setPlayer(nullptr)`) before
/// it destroys the player, so a window that outlives its component never touches it. The style
/// (stay on top or not) is fixed at creation; the component makes a new window when the
/// "VIDEO_ON_TOP" preference changes. GUI thread only.
class VideoDlg : public wxFrame, public KaDialogBase {
public:
    explicit VideoDlg(wxTopLevelWindow* parent);
    ~VideoDlg() override;

    void setPlayer(Player* player) { this->player = player; }
    Player* getPlayer() const { return player; }
    VideoPanel* getVideoPanel() const { return videoPanel; }
    /// Stores width / height and fits the client size to it.
    void setVideoRatio(double ratio);
    double getVideoRatio() const { return videoRatio; }
    /// Gives a window that replaces an earlier one that one's ratio, client size and place (a
    /// default position keeps the first opening's placement).
    void restoreLook(double ratio, const wxSize& clientSize, const wxPoint& position);
    /// An empty title shows "kat media player".
    void setTitle(const wxString& title);
    /// Fits the client size to the ratio; an edge the user dragged on the left or top keeps the
    /// opposite edge in place.
    void adjustSizeAndPosition();
    /// Caption, system menu, minimise box, resizable border and clip-children, plus stay-on-top
    /// while "VIDEO_ON_TOP" is set.
    static long getWindowStyle();
    /// The smallest client size.
    static wxSize minimumClientSize() { return wxSize(200, 150); }

protected:
    /// The first opening places the window at the right edge of the main window, from its
    /// vertical middle down; later openings keep the last position.
    void beforeOpen() override;

private:
    void onSize(wxSizeEvent& event);
    void onMove(wxMoveEvent& event);

    Player* player = nullptr;
    VideoPanel* videoPanel = nullptr;
    double videoRatio = 4.0 / 3.0;
    wxPoint lastPosition = wxDefaultPosition;
    bool positionRestored = false;
    wxSize lastClientSize = wxSize(0, 0);
    wxPoint lastAdjustedPosition = wxDefaultPosition;
};
