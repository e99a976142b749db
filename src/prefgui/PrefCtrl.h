#pragma once

#include "gui/PPISupport.h"

#include <wx/colour.h>
#include <wx/panel.h>
#include <wx/string.h>

class KaExtendedLabel;
class PreferenceManager;
class wxGridSizer;
class wxPaintEvent;
class wxSizeEvent;
enum class FontName;

/// The base of every control that edits one preference: a flat panel with the label in its left
/// half and the subclass's widget in its right half (a one-row grid, so both halves are equally
/// wide), the scaled gap of 20 between them. The store is not owned and may be null for controls
/// that keep no preference. GUI thread only.
class PrefCtrl : public wxPanel, public PPISupport {
public:
    PrefCtrl(wxWindow* parent, int id, const wxString& label, PreferenceManager* prefs,
             const wxString& key);
    ~PrefCtrl() override;

    void setLabelClr(const wxColour& colour);
    /// The preference's enabled state on screen: the widget on or off, the label in its colour
    /// or greyed.
    void showPrefEnabled(wxWindow* widget, bool enabled);
    void setLabelFont(FontName font);
    /// The window that takes the keyboard focus for this control.
    virtual wxWindow* getFocusObject() = 0;
    /// Copies the scaled gap into the grid.
    void updateSizes() override;

    const wxString& getKey() const { return key; }
    KaExtendedLabel* getLabel() const { return label; }
    const wxColour& getLabelClr() const { return labelColour; }
    int getGap() const;

protected:
    virtual void onSize(wxSizeEvent& event);
    void onPaint(wxPaintEvent& event);

    PreferenceManager* prefs;
    const wxString key;
    wxGridSizer* grid = nullptr;
    int* gap = nullptr;
    KaExtendedLabel* label = nullptr;
    wxColour labelColour;
};
