#pragma once

#include "gui/Themeable.h"
#include "pgf/Painted.h"
#include "utils/kastr.h"

#include <memory>
#include <optional>
#include <vector>
#include <wx/colour.h>
#include <wx/string.h>

class KaImageResource;
class Memoable;
enum class FontName;

/// The painted row of one project entity in a list (a code, group, person, text, AI dialog and
/// the like): from left to right the level indentation, an optional collapse arrow, an optional
/// colour bar, the label with the item count at its right end, an optional tag and a row of
/// icons such as the close icon. The row never acts on a click: it exposes scopes with fixed
/// ids (`BODY_SCOPE`, `CLOSE_SCOPE`, `COLLAPSE_SCOPE`, `COLOR_BAR_SCOPE`) and the host decides.
/// A kind supplies the label and the entity; it may replace the count, the level, the bar
/// colour, the label drawing and the tag rule. GUI thread only.
class PaintedEntity : public IntScaledPainted {
public:
    static constexpr ScopeId BODY_SCOPE = 5000;
    static constexpr ScopeId CLOSE_SCOPE = 5001;
    static constexpr ScopeId COLLAPSE_SCOPE = 5002;
    static constexpr ScopeId COLOR_BAR_SCOPE = 5005;
    static constexpr ScopeId INDENT_SCOPE = 5010;
    static constexpr ScopeId LABEL_SCOPE = 5012;

    struct EntityIcon {
        ScopeId scopeId = 0;
        KaImageResource* whiteImage = nullptr;
        KaImageResource* darkImage = nullptr;
        wxString toolTipKey;
        KaImageResource* currentImage = nullptr;
        InnerScope* iconScope = nullptr;
        int centreX = 0;
    };

    /// The blank row: plain styles of its own and the default members, but no scalable sizes,
    /// no item type, no close icon and no standard height. It only names a row class (drag
    /// images key their prototypes by class) and is never laid out, drawn or themed.
    PaintedEntity();
    /// On entity styles of its own for the theme.
    PaintedEntity(bool withClose, Theme theme);
    /// On the given styles (shared by the host), taking the theme from them.
    PaintedEntity(Styles* styles, bool withClose);
    /// Copies the icons, the colour-bar and count flags, the line limit and the scaled bases;
    /// everything else starts afresh.
    PaintedEntity(const PaintedEntity& other);
    ~PaintedEntity() override;

    /// The label: a name as the user typed it, or a text of the program's own (see
    /// `labelHoldsEmphasis`).
    virtual wxString getLabel() const = 0;
    /// Whether the label's "<em>" and "</em>" are emphasis marks: only in a text the program
    /// writes itself. False by default: a name is shown as typed, marks and all.
    virtual bool labelHoldsEmphasis() const { return false; }
    /// The entity as a memo owner; null when it is gone.
    virtual std::shared_ptr<Memoable> getMemoableShPtr() const = 0;
    std::weak_ptr<Memoable> getMemoableWPtr() const { return getMemoableShPtr(); }

    /// The styles of the emphasised words, the row's own; made on first use (a row whose
    /// emphasis nobody styles draws it with plain default styles shared by all rows).
    Styles* getEmphasisStyles() const;

    // Plain accessors: none marks the row dirty, the host lays out again.
    void setWithCount(bool value) { withCount = value; }
    bool isWithCount() const { return withCount; }
    void setLevel(unsigned value) { level = value; }
    unsigned getLevel() const { return level; }
    void setWithLevelIndent(bool value) { withLevelIndent = value; }
    bool isWithLevelIndent() const { return withLevelIndent; }
    void setWithCollapsible(bool value) { withCollapsible = value; }
    bool isWithCollapsible() const { return withCollapsible; }
    void setCollapsible(bool value) { collapsible = value; }
    bool isCollapsible() const { return collapsible; }
    bool isCollapsed() const { return collapsed; }
    void setExposeColorBarScope(bool value) { exposeColorBarScope = value; }
    bool isExposeColorBarScope() const { return exposeColorBarScope; }
    void setWithColorBar(bool value) { withColorBar = value; }
    bool isWithColorBar() const { return withColorBar; }
    void setTag(const wxString& value) { tag = value; }
    const wxString& getTag() const { return tag; }
    void setTagAlignment(int value) { tagAlignment = value; }
    void setMaxLines(unsigned value) { maxLines = value; }
    unsigned getMaxLines() const { return maxLines; }
    int getLines() const { return lines; }
    void setParentColour(const wxColour& value) { parentColour = value; }
    const wxColour& getParentColour() const { return parentColour; }
    int getIndent() const { return indent; }
    /// The collapse arrow's width at the row's scale and style; 0 for the blank row.
    int getScalableCollapsibleWidth() const;
    unsigned getItemCount() const { return itemCount; }
    const wxString& getCountText() const { return countText; }
    /// The count's colour in the row's current state: the label's, quieter toward the body's
    /// background as far as it still reads at 4.5:1 there.
    wxColour determineCountColor() const;

    /// Stores the flag; a change marks the row dirty. Returns whether it changed.
    bool setCollapsed(bool value);
    void updateLevel() { level = useProvideLevel(); }
    /// With the count shown, asks the kind for it and stores number and text when they differ.
    void updateItemCount();

    /// Inserts an icon (the close icon last, any other just before it); an existing id is
    /// kept unchanged.
    void addIcon(ScopeId scopeId, KaImageResource* whiteImage, KaImageResource* darkImage,
                 const wxString& toolTipKey);
    void removeIcon(ScopeId scopeId);
    bool hasIcon(ScopeId scopeId) const { return findIcon(scopeId) != nullptr; }
    void setIconImages(ScopeId scopeId, KaImageResource* whiteImage, KaImageResource* darkImage);
    void setIconToolTipKey(ScopeId scopeId, const wxString& key);
    const std::vector<EntityIcon>& getIcons() const { return icons; }
    void setWithClose(bool value);
    bool isWithClose() const { return hasIcon(CLOSE_SCOPE); }

    // The icon row's arithmetic (scaled pixels).
    int iconLeadingPad() const;
    int iconTrailingPad() const;
    int iconsWidth() const;

protected:
    /// An entity's name as a label: converted when first asked for and again only when the
    /// name differs from the one converted last (a renamed entity shows its new name; every
    /// layout and paint of an unchanged one reuses the conversion).
    class NameLabel {
    public:
        const wxString& of(const kastr& name) const;

    private:
        mutable kastr name;
        mutable wxString label;
    };

    void useDraw(const InnerScope& scope) override;
    std::optional<wxString> useProvideToolTip(ScopeId scopeId) override;
    LayoutResult useLayout(double scale, ElementStyle style, wxDC* dc, Boundaries& available,
                           Boundaries& minimum, LayoutMode mode) override;
    void useDefineInnerScopes() override;
    void useApplyTheme(Theme theme) override;

    virtual void drawLabel(const InnerScope& labelRect);
    virtual wxColour useProvideColorBarColor() { return *wxRED; }
    virtual unsigned useProvideItemCount() { return 0; }
    virtual unsigned useProvideLevel() { return 0; }
    virtual bool shouldDrawTag() const { return true; }

private:
    void initialise(bool withClose);
    void updateExposedCount();
    EntityIcon* findIcon(ScopeId scopeId);
    const EntityIcon* findIcon(ScopeId scopeId) const;
    void addIconScope(EntityIcon& icon);
    void pickIconImage(EntityIcon& icon, Theme theme) const;
    void layoutIcons(int x0, int y);
    /// The extent of a plain text in the font, through the measurer of the context.
    wxSize measure(wxDC* dc, const wxString& text, FontName font) const;

    mutable std::unique_ptr<Styles> emphasisStyles;
    InnerScope* bodyScope = nullptr;
    InnerScope* labelScope = nullptr;
    InnerScope* collapseScope = nullptr;
    InnerScope* colorBarScope = nullptr;
    wxString tag;
    FontName tagFont;
    int tagAlignment = 0;
    bool withColorBar = false;
    bool exposeColorBarScope = false;
    InnerScope* indentScope = nullptr;
    std::vector<EntityIcon> icons;
    unsigned maxLines = 1;
    int lines = 1;
    bool withCount = false;
    unsigned itemCount = 0;
    wxString countText;
    unsigned level = 0;
    int indent = 0;
    bool withLevelIndent = false;
    bool withCollapsible = false;
    bool collapsible = false;
    bool collapsed = true;
    wxColour parentColour;
    // The icon cell, icon image and icon space widths and the collapse arrow's width follow
    // fixed bases; they are scaled when asked for, from the row's current scale and style,
    // instead of each row registering four scaled copies. The blank row has none.
    bool withScaledSizes = false;
    int iconCellWidth() const;
    int iconImageWidth() const;
    int iconSpace() const;
};
