#include "mediagui/VideoDlg.h"

#include "dialogs/MessageDlg.h"
#include "media/Player.h"
#include "mediagui/VideoPanel.h"
#include "pgf/Geometry.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include <wx/panel.h>
#include <wx/sizer.h>

VideoDlg::VideoDlg(wxTopLevelWindow* parent)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(400, -1), getWindowStyle(),
              "frame"),
      KaDialogBase(this) {
    addToIgnoreListForCancelAll(this);
    setMoveable(true);
    setShowWithoutActivating(true);
    addIcon();
    videoPanel = new VideoPanel(getContentPanel());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(videoPanel, 1, wxEXPAND);
    getContentPanel()->SetSizer(sizer);
    Bind(wxEVT_SIZE, &VideoDlg::onSize, this);
    Bind(wxEVT_MOVE, &VideoDlg::onMove, this);
    SetMinSize(ClientToWindowSize(minimumClientSize()));
    setTitle(wxString());
    updatePPI();
}

VideoDlg::~VideoDlg() {
    Unbind(wxEVT_SIZE, &VideoDlg::onSize, this);
    Unbind(wxEVT_MOVE, &VideoDlg::onMove, this);
}

long VideoDlg::getWindowStyle() {
    long style = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxRESIZE_BORDER | wxCLIP_CHILDREN;
    if (mainPrefs && mainPrefs->GetPrefBool(PREFID_VIDEO_ON_TOP))
        style |= wxSTAY_ON_TOP;
    return style;
}

void VideoDlg::setVideoRatio(double ratio) {
    videoRatio = ratio;
    adjustSizeAndPosition();
}

void VideoDlg::setTitle(const wxString& title) {
    SetTitle(title.empty() ? wxString("kat media player") : title);
}

void VideoDlg::adjustSizeAndPosition() {
    const wxSize client = GetClientSize();
    const wxPoint position = GetPosition();
    const wxSize newSize =
        geometry::adjustSizeToAspectRatioWithMinimum(client, videoRatio, minimumClientSize());
    // An edge dragged on the left or the top moved the window since the last adjustment: the
    // opposite edge stays where the user left it. (The toolkit reports the new position before
    // the new size, so the last move alone cannot tell a dragged left edge.)
    wxPoint newPosition = position;
    bool moved = false;
    if (lastClientSize != wxSize(0, 0)) {
        if (client.x != lastClientSize.x && position.x != lastAdjustedPosition.x) {
            newPosition.x = position.x + client.x - newSize.x;
            moved = true;
        } else if (client.y != lastClientSize.y && position.y != lastAdjustedPosition.y) {
            newPosition.y = position.y + client.y - newSize.y;
            moved = true;
        }
    }
    SetClientSize(newSize);
    if (moved)
        setPosition(newPosition, false);
    lastClientSize = GetClientSize();
    lastAdjustedPosition = newPosition;
}

void VideoDlg::restoreLook(double ratio, const wxSize& clientSize, const wxPoint& position) {
    videoRatio = ratio;
    if (clientSize.x > 0 && clientSize.y > 0)
        SetClientSize(clientSize);
    lastClientSize = GetClientSize();
    lastAdjustedPosition = position;
    if (position == wxDefaultPosition)
        return;
    positionRestored = true;
    lastPosition = position;
    setPosition(position, false);
}

void VideoDlg::beforeOpen() {
    if (isOpenedAtLeastOnce() || positionRestored)
        return;
    if (wxTopLevelWindow* main = MessageDlg::getMainFrame()) {
        const wxRect rect = main->GetScreenRect();
        // Moved now: the opening that runs this hook shows the window where it is.
        move(wxPoint(rect.x + rect.width - GetSize().x - 1, rect.y + rect.height / 2), false);
    }
}

void VideoDlg::onSize(wxSizeEvent& event) {
    event.Skip();
    CallAfter([this] {
        // A size the user gave keeps the ratio; the adjustment's own size changes nothing.
        if (IsShown() && lastClientSize != wxSize(0, 0) && GetClientSize() != lastClientSize)
            adjustSizeAndPosition();
        if (player) {
            const wxSize size = GetClientSize();
            player->setRenderSize(RenderSize{size.x, size.y});
        }
    });
}

void VideoDlg::onMove(wxMoveEvent& event) {
    lastPosition = event.GetPosition();
    event.Skip();
}
