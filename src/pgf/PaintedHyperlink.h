#pragma once

#include "pgf/PaintedLabel.h"

/// A label styled as a hyperlink (link font and colour, white while hovered, hand cursor). It
/// does not open the link: its host reacts to the click and reads getHyperlink.
class PaintedHyperlink : public PaintedLabel {
public:
    PaintedHyperlink(const wxString& label, const wxString& hyperlink, const wxString& second);
    PaintedHyperlink(const PaintedHyperlink& other);
    PaintedHyperlink* clone() const override { return new PaintedHyperlink(*this); }

    const wxString& getHyperlink() const { return hyperlink; }

    /// Gives any label the hyperlink's font, colours and cursor (the cursor only when a GUI
    /// application runs: a cursor needs a display).
    static void adaptToHyperlink(PaintedLabel* label);

private:
    wxString hyperlink;
};
