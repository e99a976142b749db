#pragma once

#include "gui/Themeable.h"
#include "gui/scaling/BaseSize.h"
#include "pgf/PaintedPanel.h"

#include <memory>

class KaImageResource;
class PaintedArea;
class PaintedBoxSizer;
class PaintedButton;
class PaintedImage;
class PaintedUserData;

/// A painted panel holding one row of image and text buttons over a background area. It starts
/// disabled, and a disabled tool bar is not drawn (its elements keep their place); hosts enable
/// it while the pointer is over the row it belongs to. The tool bar owns its background, sizers
/// and buttons through its sizer tree (the disposal protocol deletes them). GUI thread only.
class PaintedToolBar : public PaintedPanel {
public:
    PaintedToolBar(PaintedPanel* parent, Styles* backgroundStyles, Styles* buttonSizerStyles);

    /// An image button on the Styles, at the tool bar's current image size; only its event
    /// scope is exposed.
    PaintedImage* addToolBarButton(ScopeId scopeId, KaImageResource* image, const wxString& toolTip,
                                   Styles* styles);
    /// A text button of the theme, drawn above the background.
    PaintedButton* addToolBarButton(ScopeId scopeId, const wxString& label, const wxString& toolTip,
                                    Theme theme);
    /// Enables or disables every button with that event scope id; an unknown id changes
    /// nothing.
    void enableToolBarButton(ScopeId scopeId, bool enable);
    /// For buttons added later; those already added keep their size.
    void setImageSize(const BaseSize<wxSize>& size) { imageSize = size; }
    const BaseSize<wxSize>& getImageSize() const { return imageSize; }
    void setPropagateEnabled(bool value);
    bool isPropagateEnabled() const { return propagateEnabled; }
    /// With propagation on, every button takes the tool bar's enabled state.
    void updateEnabledPropagation();
    /// Attaches the data to the tool bar and every button; they share it, so it is deleted once,
    /// with the last of them.
    void setUserData(std::unique_ptr<PaintedUserData> data);
    /// The selected state of the background and every button; true if any of them changed.
    bool setSelected(bool value);

    PaintedBoxSizer* getButtonSizer() const { return buttonSizer; }
    PaintedArea* getBackground() const { return background; }

protected:
    void useSetBusinessId(int businessId) override;
    /// Shows the background and the buttons exactly when enabled, then propagates.
    bool useEnabled(bool enabled) override;

private:
    template <typename Visit> void forEachButton(Visit visit) const;
    void added(LayoutSupport* button);

    PaintedArea* background;
    BaseSize<wxSize> imageSize;
    PaintedSizer* sizer;
    PaintedBoxSizer* buttonSizer;
    bool propagateEnabled = false;
};
