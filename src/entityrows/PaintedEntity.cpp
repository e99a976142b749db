/*
 * Lays out and paints a list row from left to right: indentation, arrow, colour bar, label and
 * icons. useDefineInnerScopes makes the scopes, useLayout gives them their rectangles, and useDraw
 * paints one scope at a time from those, so layout has to come before drawing. Label, item count
 * and tag are painted as part of the body scope. The sizes of laid-out labels are kept in a cache
 * shared by the rows.
 */
#include "entityrows/PaintedEntity.h"

#include "gui/DrawingSupport.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/GuiUtils.h"
#include "gui/ImageResources.h"
#include "gui/StyleSets.h"
#include "gui/TextMeasurer.h"
#include "gui/TextSizeCache.h"
#include "pgf/LayoutResult.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <algorithm>
#include <wx/dc.h>

namespace {

constexpr std::uint64_t ENTITY_MASK =
    pgfBits(PGFItemType::PGF_ITEM) | pgfBits(PGFItemType::LAYOUT_SUPPORT) |
    pgfBits(PGFItemType::PAINTED) | pgfBits(PGFItemType::PAINTED_ENTITY);

const BaseSize<wxRect>& iconScopeBase() {
    static const BaseSize<wxRect> base =
        BaseSize<wxRect>(
            wxRect(0, 0, ITEM_HEIGHT_BASE.getStandard(), ITEM_HEIGHT_BASE.getStandard()))
            .xsmall(wxRect(0, 0, ITEM_HEIGHT_BASE.get(ElementStyle::xsmall),
                           ITEM_HEIGHT_BASE.get(ElementStyle::xsmall)))
            .small(wxRect(0, 0, ITEM_HEIGHT_BASE.get(ElementStyle::small),
                          ITEM_HEIGHT_BASE.get(ElementStyle::small)));
    return base;
}

const BaseSize<wxRect>& colorBarScopeBase() {
    static const BaseSize<wxRect> base =
        BaseSize<wxRect>(
            wxRect(0, 0, COLOR_BAR_WIDTH_BASE.getStandard(), ITEM_HEIGHT_BASE.getStandard()))
            .xsmall(wxRect(0, 0, COLOR_BAR_WIDTH_BASE.get(ElementStyle::xsmall),
                           ITEM_HEIGHT_BASE.get(ElementStyle::xsmall)))
            .small(wxRect(0, 0, COLOR_BAR_WIDTH_BASE.get(ElementStyle::small),
                          ITEM_HEIGHT_BASE.get(ElementStyle::small)));
    return base;
}

/// The emphasis styles of every row whose emphasis nobody styles: nothing set, never changed.
const Styles& plainEmphasisStyles() {
    static const Styles* plain = new Styles();
    return *plain;
}

/// A label's layout in a width and line limit: what the row takes of it. The same characters
/// lay out differently as a name (as typed) and as a text with emphasis marks.
struct LabelLayoutKey {
    // Whatever changes a label's layout has to be a member here, since the defaulted comparison
    // looks at the members alone; a missing one would hand a row the size of another layout.
    TextCacheKey label;
    int width = 0;
    int lines = 0;
    bool emphasis = false;
    bool operator==(const LabelLayoutKey& other) const = default;
};

struct LabelLayoutKeyHash {
    std::size_t operator()(const LabelLayoutKey& key) const {
        return TextCacheKeyHash()(key.label) ^ (std::hash<int>()(key.width) << 7) ^
               (std::size_t(key.lines) << 17) ^ (std::size_t(key.emphasis) << 29);
    }
};

struct LabelLayout {
    int width = 0;
    int height = 0;
    int lines = 0;
};

/// The laid-out labels, by label, font, scales, width and line limit. A label's layout is all
/// measurements of its words in the row's font, so what the text size cache keeps apart this
/// keeps apart; a list laid out again (every rebuild of a table's headers) looks each label up
/// once instead of measuring it word by word.
FastLRUCache<LabelLayoutKey, LabelLayout, LabelLayoutKeyHash>& labelLayouts() {
    static auto* cache = new FastLRUCache<LabelLayoutKey, LabelLayout, LabelLayoutKeyHash>(
        TextSizeCache::CACHE_LIMIT);
    return *cache;
}

/// The text whose height is a font's line height.
const wxString& lineSample() {
    static const wxString sample("G");
    return sample;
}

/// Whether the label may hold emphasis marks; a label without any is its own plain text.
bool mayHoldEmphasis(const wxString& label) {
    return label.find('<') != wxString::npos;
}

wxString withoutEmphasis(const wxString& label) {
    wxString plain = label;
    plain.Replace("<em>", "");
    plain.Replace("</em>", "");
    return plain;
}

/// The label's layout: with its emphasis marks read as such, or every character as it is.
DrawingSupport::TokenInfo layOutLabel(wxDC& dc, const wxString& label, bool withEmphasis,
                                      int maxWidth, int maxLines) {
    static const std::vector<DrawingSupport::EmphasisRange> noEmphasis;
    return withEmphasis ? DrawingSupport::tokenizeText(dc, label, maxWidth, maxLines)
                        : DrawingSupport::layoutTokens(dc, label, noEmphasis, maxWidth, maxLines);
}

} // namespace

PaintedEntity::PaintedEntity() : tagFont(FontName::SMALL_ALT) {}

PaintedEntity::PaintedEntity(bool withClose, Theme theme)
    : IntScaledPainted(new EntityStyles(theme)), tagFont(FontName::SMALL_ALT) {
    // useLayout takes the row height from the styles, so styles made here need one. The
    // constructor on shared styles sets none and relies on the host's.
    getStyles()->setScaledStandardHeight(ITEM_HEIGHT_BASE);
    setTheme(theme);
    withScaledSizes = true;
    initialise(withClose);
}

PaintedEntity::PaintedEntity(Styles* styles, bool withClose)
    : IntScaledPainted(styles), tagFont(FontName::SMALL_ALT) {
    setTheme(styles->getTheme());
    withScaledSizes = true;
    initialise(withClose);
}

PaintedEntity::PaintedEntity(const PaintedEntity& other)
    : TypedObjectBase(other), ScalingSupport(), IntScaledPainted(other),
      tagFont(FontName::SMALL_ALT), withColorBar(other.withColorBar),
      exposeColorBarScope(other.exposeColorBarScope), maxLines(other.maxLines),
      withCount(other.withCount) {
    withScaledSizes = other.withScaledSizes; // a blank row has no scaled sizes
    initType(ENTITY_MASK, PGFItemType::PAINTED_ENTITY);
    // The copied scope set already holds the scopes; look them up again.
    bodyScope = findScope(BODY_SCOPE);
    // Pointers copied from the source would lead into the source's scope set and dangle once that
    // row is gone.
    labelScope = findScope(LABEL_SCOPE);
    indentScope = findScope(INDENT_SCOPE);
    if (withColorBar)
        colorBarScope =
            exposeColorBarScope ? findExposedScope(COLOR_BAR_SCOPE) : findScope(COLOR_BAR_SCOPE);
    for (const EntityIcon& source : other.icons) {
        EntityIcon icon;
        icon.scopeId = source.scopeId;
        icon.whiteImage = source.whiteImage;
        icon.darkImage = source.darkImage;
        icon.toolTipKey = source.toolTipKey;
        icon.currentImage = source.currentImage;
        icon.iconScope = findScope(source.scopeId);
        icons.push_back(icon);
    }
    updateExposedCount();
}

PaintedEntity::~PaintedEntity() = default;

const wxString& PaintedEntity::NameLabel::of(const kastr& value) const {
    // The reference returned is to the cached text, which the next call with a different name
    // overwrites; a caller that needs the old text longer has to copy it.
    if (value != name) {
        label = Converter::kastr2wxstr(value);
        name = value;
    }
    return label;
}

Styles* PaintedEntity::getEmphasisStyles() const {
    // drawLabel tests the pointer instead of calling this, so painting alone does not allocate
    // styles for a row.
    if (!emphasisStyles)
        emphasisStyles = std::make_unique<Styles>();
    return emphasisStyles.get();
}

int PaintedEntity::getScalableCollapsibleWidth() const {
    return withScaledSizes ? ScalingSizes<int>::scale(ENTITY_COLLAPSIBLE_WITH_BASE) : 0;
}

int PaintedEntity::iconCellWidth() const {
    return ScalingSizes<int>::scale(ITEM_HEIGHT_BASE);
}

int PaintedEntity::iconImageWidth() const {
    return ScalingSizes<int>::scale(FILTER_ITEM_IMAGE_WITH_BASE);
}

int PaintedEntity::iconSpace() const {
    return ScalingSizes<int>::scale(ICON_SPACE_BASE);
}

void PaintedEntity::initialise(bool withClose) {
    initType(ENTITY_MASK, PGFItemType::PAINTED_ENTITY);
    setWithClose(withClose);
    // Without a close icon setWithClose returns at once and nothing else would set the count; with
    // one, addIcon has set it already.
    updateExposedCount();
}

void PaintedEntity::updateExposedCount() {
    // Apart from the icons, the body, the arrow and possibly the bar are exposed, which four
    // covers. A row with two icons gets 6. Has to run after each change in the number of icons.
    setMaxExposedScopeCount(4 + static_cast<int>(icons.size()));
}

bool PaintedEntity::setCollapsed(bool value) {
    if (collapsed == value)
        return false;
    collapsed = value;
    markDirty();
    return true;
}

wxColour PaintedEntity::determineCountColor() const {
    const wxColour back = determineBackgroundColor(BODY_SCOPE);
    wxColour label = determineForegroundColor(FULL_SCOPE_ID);
    if (!label.IsOk())
        label = *wxBLACK;
    if (!back.IsOk())
        return label;
    // Every row of a list asks with the same two colours: the last answer is kept.
    static wxColour lastLabel;
    static wxColour lastBack;
    static wxColour lastCount;
    // lastCount is unset before the first answer, which forces the first computation. Rows with
    // other colours simply replace the kept answer.
    if (label != lastLabel || back != lastBack || !lastCount.IsOk()) {
        lastLabel = label;
        lastBack = back;
        lastCount = GuiUtils::subduedOn(label, back, MIN_TEXT_CONTRAST);
    }
    return lastCount;
}

void PaintedEntity::updateItemCount() {
    if (!withCount)
        return;
    const unsigned count = useProvideItemCount();
    const wxString text = wxString::Format("%u", count);
    // The text is compared too: at the start the number is 0 and the text empty, so a first count
    // of 0 would otherwise never become "0".
    if (count != itemCount || text != countText) {
        itemCount = count;
        countText = text;
    }
}

// The result points into the vector and must not be used after the next addIcon or removeIcon.
PaintedEntity::EntityIcon* PaintedEntity::findIcon(ScopeId scopeId) {
    for (EntityIcon& icon : icons)
        if (icon.scopeId == scopeId)
            return &icon;
    return nullptr;
}

const PaintedEntity::EntityIcon* PaintedEntity::findIcon(ScopeId scopeId) const {
    for (const EntityIcon& icon : icons)
        if (icon.scopeId == scopeId)
            return &icon;
    return nullptr;
}

void PaintedEntity::addIconScope(EntityIcon& icon) {
    icon.iconScope = addScalableInnerScope(icon.scopeId, iconScopeBase(), true);
}

void PaintedEntity::pickIconImage(EntityIcon& icon, Theme theme) const {
    // Under another theme the image stays as it was; a new icon then has none, and useDraw leaves
    // its place blank.
    if (theme == Theme::ENTITY_ON_COMMENT || theme == Theme::ENTITY_LIGHT)
        icon.currentImage = icon.darkImage;
    else if (theme == Theme::ENTITY_DARK)
        icon.currentImage = icon.whiteImage;
}

void PaintedEntity::addIcon(ScopeId scopeId, KaImageResource* whiteImage,
                            KaImageResource* darkImage, const wxString& toolTipKey) {
    if (hasIcon(scopeId))
        return;
    EntityIcon icon;
    icon.scopeId = scopeId;
    icon.whiteImage = whiteImage;
    icon.darkImage = darkImage;
    icon.toolTipKey = toolTipKey;
    auto position = icons.end();
    // Keeps the close icon at the right end: with icons A and close, adding B gives A, B, close.
    if (scopeId != CLOSE_SCOPE && !icons.empty() && icons.back().scopeId == CLOSE_SCOPE)
        position = icons.end() - 1;
    auto inserted = icons.insert(position, icon);
    // Before the scopes are defined the icon waits for useDefineInnerScopes. The iterator from
    // insert is used because the insertion may have moved the vector and made position invalid.
    if (isScopesDefined())
        addIconScope(*inserted);
    updateExposedCount();
    if (isThemeApplied())
        applyTheme();
    markDirty();
}

void PaintedEntity::removeIcon(ScopeId scopeId) {
    auto it = std::find_if(icons.begin(), icons.end(),
                           [scopeId](const EntityIcon& icon) { return icon.scopeId == scopeId; });
    if (it == icons.end())
        return;
    if (it->iconScope)
        removeInnerScope(scopeId);
    icons.erase(it);
    updateExposedCount();
    markDirty();
}

void PaintedEntity::setIconImages(ScopeId scopeId, KaImageResource* whiteImage,
                                  KaImageResource* darkImage) {
    EntityIcon* icon = findIcon(scopeId);
    if (!icon)
        return;
    icon->whiteImage = whiteImage;
    icon->darkImage = darkImage;
    // Picked again at once, or the row would go on painting the old image until the next theme
    // change.
    pickIconImage(*icon, getTheme());
    markDirty();
}

void PaintedEntity::setIconToolTipKey(ScopeId scopeId, const wxString& key) {
    // Nothing is marked dirty: the key is read when a tooltip is asked for and has no part in the
    // layout.
    if (EntityIcon* icon = findIcon(scopeId))
        icon->toolTipKey = key;
}

void PaintedEntity::setWithClose(bool value) {
    if (value == isWithClose())
        return;
    // Every row of a filter list or table header has one: the key is made once, not per row.
    static const wxString closeToolTipKey("REMOVE_FROM_FILTER");
    if (value)
        addIcon(CLOSE_SCOPE, ImageResources::CLOSE_WHITE, ImageResources::CLOSE_DARK,
                closeToolTipKey);
    else
        removeIcon(CLOSE_SCOPE);
}

int PaintedEntity::iconLeadingPad() const {
    // Half of what the cell is wider than the image. With a cell of 24 and an image of 15 the 9
    // free pixels become 4 here and 5 in iconTrailingPad; an image wider than the cell gives 0 on
    // both sides.
    const int free = iconCellWidth() - iconImageWidth();
    return free > 1 ? free / 2 : 0;
}

int PaintedEntity::iconTrailingPad() const {
    return std::max(0, iconCellWidth() - iconImageWidth() - iconLeadingPad());
}

int PaintedEntity::iconsWidth() const {
    if (icons.empty())
        return 0;
    const int n = static_cast<int>(icons.size());
    // Must agree with the sum of the widths layoutIcons hands out. With cell 24, image 15 and
    // space 6, one icon takes 24 and two take 4 + 30 + 6 + 5 = 45.
    return iconLeadingPad() + n * iconImageWidth() + (n - 1) * iconSpace() + iconTrailingPad();
}

void PaintedEntity::layoutIcons(int x0, int y) {
    // The space between two icons is split between them, so their scopes touch without a gap. An
    // odd space of 5 gives 3 to the left icon and 2 to the right one.
    const int a = iconSpace() / 2;
    const int b = iconSpace() - a;
    const int img = iconImageWidth();
    const std::size_t last = icons.empty() ? 0 : icons.size() - 1;
    for (std::size_t i = 0; i < icons.size(); ++i) {
        EntityIcon& icon = icons[i];
        if (!icon.iconScope)
            continue;
        const int left = i == 0 ? iconLeadingPad() : a;
        const int right = i == last ? iconTrailingPad() : b;
        wxRect rect = icon.iconScope->getRect();
        rect.x = x0;
        rect.y = y;
        rect.width = left + img + right;
        icon.iconScope->setRect(rect);
        // The image need not lie in the middle of its scope, so useDraw needs its centre. With
        // cell 24, image 15 and space 6 the second of two scopes is 23 wide with its centre at 10.
        icon.centreX = left + img / 2;
        x0 += rect.width;
    }
}

// Goes by the flags as they stand now: a colour bar switched on afterwards has no scope until this
// runs again, and useLayout then gives it no room.
void PaintedEntity::useDefineInnerScopes() {
    bodyScope = addInnerScope(BODY_SCOPE, true);
    bodyScope->setDragHandleType(ScopeDragHandleType::MOVE_HANDLE);
    for (EntityIcon& icon : icons)
        addIconScope(icon);
    if (withCollapsible)
        collapseScope = addInnerScope(COLLAPSE_SCOPE, true);
    if (withColorBar) {
        colorBarScope =
            addScalableInnerScope(COLOR_BAR_SCOPE, colorBarScopeBase(), exposeColorBarScope);
        if (exposeColorBarScope)
            colorBarScope->setDragHandleType(ScopeDragHandleType::MOVE_HANDLE);
    }
    // Label and indentation are not exposed; they only hold rectangles, and the label is painted
    // with the body.
    labelScope = addInnerScope(LABEL_SCOPE, false);
    indentScope = addInnerScope(INDENT_SCOPE, false);
}

void PaintedEntity::useApplyTheme(Theme theme) {
    IntScaledPainted::useApplyTheme(theme);
    for (EntityIcon& icon : icons)
        pickIconImage(icon, theme);
}

std::optional<wxString> PaintedEntity::useProvideToolTip(ScopeId scopeId) {
    if (scopeId == BODY_SCOPE)
        return getLabel();
    if (const EntityIcon* icon = findIcon(scopeId); icon && !icon->toolTipKey.empty())
        return uiText(icon->toolTipKey);
    return std::nullopt;
}

wxSize PaintedEntity::measure(wxDC* dc, const wxString& text, FontName font) const {
    return TextMeasurer::forDC(dc).getTextExtent(text, font, getElementStyle(), getScaleFactor());
}

// Here x is where the next part begins and avail the width still free. An avail of -1 means no
// limit and must not be reduced, hence the check before each subtraction. The scopes other than
// the icons get their rectangles at the end, when the row height is known.
LayoutResult PaintedEntity::useLayout(double, ElementStyle, wxDC* dc, Boundaries& maxB,
                                      Boundaries& minB, LayoutMode) {
    const Styles* styles = getStyles();
    const FontName font = styles->getFont();
    const int height = styles->getScaledStandardHeight();
    const int padL = styles->getScaledPaddingLeft();
    const int padR = styles->getScaledPaddingRight();
    int lead = padL;

    // Starts from the full limit again, so that a former layout with fewer lines does not bind
    // this one.
    lines = static_cast<int>(maxLines);
    int x = std::max(maxB.x, minB.x);
    int avail = maxB.width;
    const int maxH = maxB.height;
    const bool limited = avail != -1;

    int indentW = 0;
    if (withLevelIndent && styles->getScaledIndent() > 0 && level != 0) {
        indentW = static_cast<int>(level) * styles->getScaledIndent();
        indent = indentW;
        x += indentW;
        if (limited)
            avail -= indentW;
    }

    const int arrowX = x;
    int arrowW = 0;
    if (withCollapsible) {
        arrowW = getScalableCollapsibleWidth();
        x += arrowW;
        if (limited)
            avail -= arrowW;
    }

    wxRect barRect(0, 0, 0, 0);
    if (withColorBar && colorBarScope) {
        barRect = colorBarScope->getRect();
        barRect.x = x;
        if (exposeColorBarScope) {
            // An exposed bar takes over the left padding but for one pixel, which gives its drag
            // handle more room without moving the label: a bar of 4 and a padding of 6 become 9
            // and 1. With no padding the bar keeps its width.
            barRect.width += std::max(padL, 1) - 1;
            lead = padL > 0 ? 1 : 0;
        }
        if (limited)
            avail -= barRect.width;
        x += barRect.width;
    }

    const wxString label = getLabel();
    const bool marked = labelHoldsEmphasis() && mayHoldEmphasis(label);
    const wxSize fontBox = measure(dc, lineSample(), font);
    const wxString plain = marked ? withoutEmphasis(label) : wxString();
    // The marks are not painted, so they must not count in the width. An empty label takes the
    // height of the sample.
    wxSize text = measure(dc, marked ? plain : label, font);
    if (text.y == 0)
        text.y = fontBox.y;
    // Padding that centres one line in the standard height. At 24 with text of 15 it is 9: half is
    // 4 above and below, odd the pixel left over. With a width limit a label of two such lines
    // makes the row 30 + 8 + 1 = 39.
    const int vpad = std::max(0, height - text.y);
    const int half = vpad / 2;
    const int odd = vpad % 2;

    wxRect labelRect;
    int bodyW = 0;
    int rowH = height;
    if (!limited) {
        lines = 1;
        // Without a width limit the label stays on one line, and a minimum width stretches the
        // label, not the padding: fixed 30 and text 50 in a minimum of 100 give a label of 70,
        // which pushes the icons to the right.
        const int fixed = lead + padR + iconsWidth();
        int textW = text.x;
        if (minB.isWidthLimited() && fixed + textW < minB.width)
            textW = minB.width - fixed;
        bodyW = fixed + textW;
        labelRect = wxRect(x + lead, half, textW, text.y);
        layoutIcons(labelRect.GetRight() + padR, maxB.y);
    } else {
        if (maxH != -1 && text.y > 0) {
            // A row lower than one line plus its padding still shows one line.
            const int room = std::max(0, maxH - 2 * half) / text.y;
            // With a height of 40, half of 4 and 15 to a line, 32 / 15 leaves 2 lines even where
            // maxLines is 3.
            lines = std::max(1, std::min(static_cast<int>(maxLines), room));
        }
        avail -= lead;
        // Icons bring their own pad at the right, so here they replace the right padding; without
        // a width limit both are added.
        avail -= icons.empty() ? padR : iconsWidth();
        avail = std::max(0, avail);
        int mw = 0;
        int mh = 0;
        if (dc && !TextMeasurer::installed()) {
            // Setting a font makes the device context a new native font: the rows of a list
            // share one, so it is set only when it differs.
            const wxFont& rowFont = *Fonts::getFont(font);
            if (dc->GetFont().GetRefData() != rowFont.GetRefData())
                dc->SetFont(rowFont);
            // At this point lines is still the limit. The key copies it before the result
            // overwrites it, so the entry added below is found again under the same limit.
            LabelLayoutKey key{TextSizeCache::keyOf(*dc, rowFont, label), avail, lines, marked};
            if (const LabelLayout* known = labelLayouts().lookup(key)) {
                mw = known->width;
                mh = known->height;
                lines = known->lines;
            } else {
                const DrawingSupport::TokenInfo info =
                    layOutLabel(*dc, label, marked, avail, lines);
                const wxSize measured = DrawingSupport::drawText(*dc, info, true, wxPoint(0, 0),
                                                                 wxALIGN_LEFT, wxNullColour);
                mw = measured.x;
                mh = measured.y;
                lines = std::max(1, static_cast<int>(info.lines.size()));
                labelLayouts().add(key, LabelLayout{mw, mh, lines});
            }
        } else {
            // Measured text: break by width into whole lines of the measured height.
            int needed = avail > 0 ? (text.x + avail - 1) / avail : 1;
            needed = std::max(1, needed);
            lines = std::min(lines, needed);
            mw = std::min(text.x, avail);
            mh = lines * text.y;
        }
        if (mh == 0)
            mh = fontBox.y;
        int labelW = std::min(mw, avail);
        if (labelW < avail && minB.isWidthLimited())
            labelW = std::min(minB.width, avail);
        labelRect = wxRect(x + lead, half, labelW, mh);
        bodyW = lead + labelW;
        if (!icons.empty()) {
            bodyW += iconsWidth();
            layoutIcons(labelRect.x + labelW, maxB.y);
        } else {
            bodyW += padR;
        }
        rowH = mh + 2 * half + odd;
    }

    if (collapseScope)
        collapseScope->setRect(wxRect(arrowX, 0, arrowW, rowH));
    if (indentScope)
        indentScope->setRect(wxRect(0, 0, indentW, rowH));
    if (bodyScope)
        bodyScope->setRect(wxRect(x, 0, bodyW, rowH));
    if (colorBarScope)
        colorBarScope->setRect(wxRect(barRect.x, barRect.y, barRect.width, rowH));
    if (labelScope)
        labelScope->setRect(labelRect);
    // The sum of the parts alone; the starting x of the boundaries is not included.
    return LayoutResult(Boundaries(0, 0, indentW + arrowW + barRect.width + bodyW, rowH));
}

void PaintedEntity::useDraw(const InnerScope& scope) {
    const ScopeId id = scope.getId();
    const wxRect& r = scope.getRect();
    // useLayout keeps room for the arrow whenever withCollapsible is set; a row that is not
    // collapsible leaves it blank, so its label lines up with those of its neighbours.
    if (id == COLLAPSE_SCOPE) {
        if (collapsible)
            drawImage(scope,
                      collapsed ? ImageResources::ARROW_RIGHT_WHITE
                                : ImageResources::ARROW_DOWN_WHITE,
                      ENTITY_COLLAPSIBLE_IMAGE_SIZE_BASE);
        return;
    }
    if (id == COLOR_BAR_SCOPE) {
        drawBackground(r, BODY_SCOPE, 0);
        // Takes off the padding that useLayout added, so only a strip is coloured and the rest
        // stays background: a scope of 9 with padding 6 gives 3 pixels, or 5 while hovered.
        const int padL = getStyles()->getScaledPaddingLeft();
        const int width = r.width - padL + (isHovered(COLOR_BAR_SCOPE) ? 2 : 0);
        if (width > 0)
            drawRectangle(wxRect(r.x, r.y, width, r.height), useProvideColorBarColor());
        return;
    }
    if (id == BODY_SCOPE) {
        drawBackground(r, BODY_SCOPE, 0);
        if (labelScope && bodyScope)
            drawLabel(toScopePos(*labelScope, *bodyScope));
        // An exposed bar is painted through its own scope above; any other has to be painted along
        // with the body.
        if (withColorBar && !exposeColorBarScope && colorBarScope && bodyScope) {
            const InnerScope bar = toScopePos(*colorBarScope, *bodyScope);
            drawRectangle(bar.getRect(), useProvideColorBarColor());
        }
        return;
    }
    if (const EntityIcon* icon = findIcon(id); icon && icon->currentImage) {
        // A shifted copy of the rectangle whose middle falls on centreX; the icon's own scope
        // stays where it is. A scope 23 wide with its centre at 10 shifts by 10 - 11 = -1.
        InnerScope centred(id);
        centred.setRect(wxRect(r.x + icon->centreX - r.width / 2, r.y, r.width, r.height));
        drawImage(centred, icon->currentImage, FILTER_ITEM_IMAGE_SIZE_BASE);
    }
}

// Shares out the label's rectangle: the count takes its part at the right end first, then the tag,
// and the label gets what is left, which can be 0.
void PaintedEntity::drawLabel(const InnerScope& labelRect) {
    wxDC* dc = getDc();
    if (!dc)
        return;
    const wxRect& r = labelRect.getRect();
    const Styles* styles = getStyles();
    const FontName font = styles->getFont();
    const int padL = styles->getScaledPaddingLeft();
    const int padR = styles->getScaledPaddingRight();
    int avail = r.width;
    dc->SetFont(*Fonts::getFont(font));

    if (withCount) {
        // Counts of the same number of digits take the room of the same sample ("g99").
        const std::size_t digits = countText.length();
        // An empty countText, as before the first updateItemCount, must skip the subtraction:
        // digits is unsigned and 0 - 1 would wrap to a huge length.
        const wxString sample = digits == 0 ? wxString() : "g" + wxString('9', digits - 1);
        const wxSize box = measure(dc, sample, font);
        drawText(countText, font, determineCountColor(),
                 wxPoint(r.x + r.width - 1 - box.x, r.y + (r.height - box.y) / 2));
        avail -= padR + box.x;
        dc->SetFont(*Fonts::getFont(font));
    }
    avail = std::max(0, avail);
    const wxColour labelColour = determineForegroundColor(FULL_SCOPE_ID);
    dc->SetTextForeground(labelColour.IsOk() ? labelColour : *wxBLACK);

    if (!tag.empty() && shouldDrawTag()) {
        const wxSize tagBox = measure(dc, tag, tagFont);
        avail = std::max(0, avail - (padL / 2 + tagBox.x));
        dc->SetFont(*Fonts::getFont(font));
        const DrawingSupport::TokenInfo info =
            layOutLabel(*dc, labelHoldsEmphasis() ? withoutEmphasis(getLabel()) : getLabel(), false,
                        avail, lines);
        // Drawn before the tag, since a tag that is not right-aligned follows the width the label
        // really used.
        const wxSize drawn =
            DrawingSupport::drawText(*dc, info, false, r.GetTopLeft(), wxALIGN_LEFT, wxNullColour);
        // Sets the tag on the bottom of the label's first line: a line of 15 and a tag of 11 put
        // it 4 below the label's top.
        const int gh = measure(dc, lineSample(), font).y;
        wxColour tagColour = labelColour;
        if (styles->getForegroundColorDisabled().IsOk())
            tagColour = styles->getForegroundColorDisabled();
        const int tagX = (tagAlignment & wxALIGN_RIGHT) != 0 ? r.x + r.width - 1 - tagBox.x
                                                             : r.x + drawn.x + padL / 2;
        drawText(tag, tagFont, tagColour, wxPoint(tagX, r.y + gh - tagBox.y));
        return;
    }

    wxColour emphasis =
        determineForegroundColor(emphasisStyles ? emphasisStyles.get() : &plainEmphasisStyles(),
                                 labelRect.getId(), true, true, true, true);
    if (!emphasis.IsOk() || emphasis == labelColour)
        emphasis = wxNullColour;
    // Here lines is the number useLayout settled on, so a label squeezed by the count is still
    // held to the lines the row has room for.
    const DrawingSupport::TokenInfo info =
        layOutLabel(*dc, getLabel(), labelHoldsEmphasis(), avail, lines);
    DrawingSupport::drawText(*dc, info, false, r.GetTopLeft(), wxALIGN_LEFT, emphasis);
}
