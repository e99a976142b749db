/*
 * Carries a borrowed element through a drag: setDragElement lays it out in the canvas, start sizes
 * and opens the window from that layout, and a timer then moves it until stop. The order matters,
 * since start reads the spanning rectangle that the layout left and refuses an empty canvas. The
 * last pointer position, shared by start, update and the timer, tells whether a move is due.
 */
#include "dnd/DragProvider.h"

#include "gui/PPISupport.h"
#include "pgf/KaCanvas.h"
#include "pgf/LayoutSupport.h"
#include "pgf/PaintedExpandableSizer.h"
#include "pgf/PaintedSizer.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>

DragProvider* DragProvider::create() {
    auto* provider = new DragProvider(wxWindow::FindWindowById(MAIN_FRAME_ID));
    if (provider->CanSetTransparent())
        provider->SetTransparent(150);
    return provider;
}

DragProvider::DragProvider(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
              wxBORDER_NONE | wxFRAME_FLOAT_ON_PARENT, "frame"),
      KaDialogBase(this), followTimer(this) {
    // The image must never take the focus from the window the drag runs in.
    setShowWithoutActivating(true);
    canvas = new KaCanvas(getContentPanel(), wxID_ANY, 0, wxEmptyString, true);
    canvas->setSizer(PaintedAbsoluteSizer::create(1));
    canvas->setVirtualToClientSize(true);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(canvas, 1, wxEXPAND, 0);
    getContentPanel()->SetSizer(box);
    Bind(wxEVT_TIMER, &DragProvider::onFollowTimer, this, followTimer.GetId());
}

DragProvider::~DragProvider() {
    followTimer.Stop();
    // The element belongs to the controller: the canvas must not dispose of it.
    releaseElement();
}

void DragProvider::releaseElement() {
    if (PaintedSizer* root = canvas ? canvas->getSizer() : nullptr) {
        // Layout scopes can refer to the element, so the canvas and its layout are emptied
        // together with the sizer.
        root->clear();
        canvas->clearCanvas();
        canvas->clearLayout();
    }
}

void DragProvider::setDragElement(LayoutSupport* element) {
    // Released before the null check, so a null element leaves an empty canvas and start then
    // returns false.
    releaseElement();
    PaintedSizer* root = canvas->getSizer();
    if (!root || !element)
        return;
    root->add(element);
    canvas->layout(false, LayoutMode::Force);
}

bool DragProvider::start() {
    PaintedSizer* root = canvas->getSizer();
    if (!root || root->isEmpty())
        return false;
    const wxRect spanning = canvas->getSpanningRect();
    SetClientSize(spanning.width, spanning.height);
    lastPointer = wxGetMousePosition();
    // With the pointer at (100, 200) the window opens at (105, 205).
    open(lastPointer + wxPoint(POINTER_OFFSET, POINTER_OFFSET));
    followTimer.Start(FOLLOW_INTERVAL_MS);
    return true;
}

void DragProvider::update() {
    lastPointer = wxGetMousePosition();
    setPosition(lastPointer + wxPoint(POINTER_OFFSET, POINTER_OFFSET), false);
}

void DragProvider::stop() {
    followTimer.Stop();
    close();
}

void DragProvider::destroy() {
    followTimer.Stop();
    releaseElement();
    Destroy();
}

void DragProvider::onFollowTimer(wxTimerEvent&) {
    // Ends the timer when the window was hidden in some way other than stop.
    if (!IsShown()) {
        followTimer.Stop();
        return;
    }
    // Moving the window only when the pointer moved keeps a resting drag free of work.
    if (wxGetMousePosition() != lastPointer)
        update();
}
