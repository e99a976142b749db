#pragma once

#include "controls/KaButtonActionObserveable.h"
#include "gui/PPISupport.h"

#include <wx/panel.h>

#include <functional>

class KaButton;
class KaExtendedLabel;
class wxDC;
class wxPaintEvent;

/// A panel that reports the result of an action: a wrapped message on a green (success) or red
/// (failure) tinted background with a one-pixel border, and a close button at its right. Hidden
/// until a message is shown; the owner's callback runs after every show and every hide that
/// changed something. GUI thread only.
class FeedbackBanner : public wxPanel, public PPISupport {
public:
    enum Severity { SUCCESS = 0, FAILED = 1 };

    /// Builds the banner on the parent, hidden.
    static FeedbackBanner* create(wxWindow* parent);
    ~FeedbackBanner() override;

    void showFeedback(const wxString& text, Severity severity);
    /// Nothing (and no callback) while hidden.
    void hideFeedback();
    void applySeverity(Severity severity);
    void setOnVisibilityChanged(std::function<void()> callback);
    void notifyVisibilityChanged();

    /// Draws background and border on the device context.
    void paint(wxDC& dc);
    const wxColour& getBorderColour() const { return borderColour; }
    KaExtendedLabel* getLabel() const { return label; }
    KaButton* getCloseButton() const { return closeButton; }

protected:
    explicit FeedbackBanner(wxWindow* parent);
    void buildUi();

private:
    SlotResult onCloseButton(KaButtonActionSlotData data);
    void onPaint(wxPaintEvent& event);

    KaExtendedLabel* label = nullptr;
    KaButton* closeButton = nullptr;
    ScopedHubConnection closeConnection;
    wxColour borderColour;
    std::function<void()> onVisibilityChanged;
};
