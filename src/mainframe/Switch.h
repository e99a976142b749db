#pragma once

#include "pgf/KaCanvas.h"
#include "utils/SignalHub.h"

KA_SIGNAL_HUB(SwitchAction);

class PaintedSwitch;
class Styles;

/// A window with a two-sided painted switch (the working-mode switch: transcription left,
/// analysis right). A click on a side selects it and raises LEFT or RIGHT; a click on the rest
/// of the switch raises MIDDLE and keeps the selection; a click beside it raises nothing. It
/// knows nothing of modes. GUI thread only.
class Switch : public KaCanvas, public SwitchActionObserveable {
public:
    Switch(wxWindow* parent, int id);
    ~Switch() override;

    void setLeft(const wxString& text, const wxString& toolTip);
    void setRight(const wxString& text, const wxString& toolTip);
    Styles* getStyles() const;
    Styles* getLeftStyles() const;
    Styles* getRightStyles() const;
    PaintedSwitch* getPaintedSwitch() const { return paintedSwitch; }

    /// Also the colour of the surface the painted switch is drawn on.
    bool SetBackgroundColour(const wxColour& colour) override;

private:
    SlotResult onClick(KaCanvasActionSlotData data);

    PaintedSwitch* paintedSwitch = nullptr; // owned by the root sizer
    ScopedConnections connections;
};
