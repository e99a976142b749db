/*
 * Turns an element's state into colours, opacity, tool tips and drawing, one scope at a time. A
 * draw borrows the target's context, moves the origin to the scope's position, finds the exposed
 * scope, turns the matrix for -90 degrees and ends in the useDraw hook; tool tips and cursors look
 * up the scope the same way and turn the point back. Layout applies the matching turn to
 * boundaries and results. That turn is written out separately in draw, transformRelPos and
 * applyRotation, so a change to one has to be made in all three.
 */
#include "pgf/Painted.h"

#include "gui/KaImageResource.h"
#include "pgf/PaintedSizer.h"

#include <wx/dc.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr double MINUS_HALF_PI = -1.5707963267948966;
const Painted::PaintedToolTips& emptyToolTips() {
    static const Painted::PaintedToolTips empty;
    return empty;
}
} // namespace

void PaintedDrawingSupport::draw(DrawingSupport* target, const wxPoint& position, ScopeId scopeId) {
    setDrawingSupport(target);
    wxAffineMatrix2D matrix;
    matrix.Translate(position.x, position.y);
    setTransformMatrix(matrix);
    draw(scopeId);
    // The transform is reset while the borrowed context is still set; only then is the context
    // given up.
    resetTransformMatrix();
    setDrawingSupport(nullptr);
}

void PaintedDrawingSupport::setDrawingSupport(DrawingSupport* support) {
    setDrawingContext(support ? support->getDrawingContext() : nullptr);
}

Painted::Painted() {
    initialise();
}

Painted::Painted(Styles* styles) : LayoutSupport(styles) {
    initialise();
}

Painted::Painted(wxWindow* window) {
    initialise();
    if (window)
        hostedWindow = std::make_unique<wxWeakRef<wxWindow>>(window);
}

Painted::Painted(const Painted& other)
    : TypedObjectBase(other), ScalingSupport(), PaintedDrawingSupport(other), LayoutSupport(other) {
    // The flags are not taken from the source: the copy starts focusable and visible by the member
    // default, even when the source was hidden. The type is registered as plain Painted here, and
    // a derived copy constructor registers its own afterwards.
    initialise();
    if (other.toolTips)
        toolTips = std::make_unique<PaintedToolTips>(*other.toolTips);
}

Painted::~Painted() = default;

void Painted::initialise() {
    initType(pgfMask(PGFItemType::PAINTED, LAYOUT_SUPPORT_MASK), PGFItemType::PAINTED);
}

bool Painted::setFlag(std::uint8_t flag, bool on) {
    // The result tells whether the bit changed. From the default 12 (focusable and visible),
    // setting FOCUSED gives 14 and returns true; a second call leaves 14 and returns false.
    const std::uint8_t before = flags;
    flags = on ? (flags | flag) : (flags & ~flag);
    return flags != before;
}

bool Painted::setSelected(bool value) {
    return setFlag(SELECTED, value);
}

bool Painted::setFocused(bool value) {
    return setFlag(FOCUSED, value);
}

bool Painted::setVisible(bool value) {
    return setFlag(VISIBLE, value);
}

void Painted::addHover(ScopeId scopeId) {
    if (!hoveredScopes)
        hoveredScopes = std::make_unique<std::vector<ScopeId>>();
    // Scopes add up until unsetHoveredScope drops them all. An id can be in the list twice, which
    // makes no difference to isHovered.
    hoveredScopes->push_back(scopeId);
}

void Painted::setHovered(ScopeId scopeId) {
    addHover(scopeId);
    useSetHover(scopeId);
}

void Painted::unsetHoveredScope() {
    hoveredScopes.reset();
    useUnsetHover();
}

bool Painted::isHovered(ScopeId scopeId) const {
    return hoveredScopes &&
           std::find(hoveredScopes->begin(), hoveredScopes->end(), scopeId) != hoveredScopes->end();
}

void Painted::markDirty() {
    // Read before the base call, because only a change from clean to dirty is passed on to the
    // containing sizer; an element that was already dirty stops here.
    const bool wasDirty = isDirty();
    LayoutSupport::markDirty();
    if (!wasDirty)
        if (PaintedSizer* sizer = getContainingSizer())
            sizer->markDirty();
}

void Painted::setToolTip(const wxString& text) {
    if (text.empty() && !toolTips)
        return;
    if (!toolTips)
        toolTips = std::make_unique<PaintedToolTips>();
    toolTips->toolTip = text;
    dropEmptyToolTips();
}

void Painted::setDisabledToolTip(const wxString& text) {
    if (text.empty() && !toolTips)
        return;
    if (!toolTips)
        toolTips = std::make_unique<PaintedToolTips>();
    toolTips->disabledToolTip = text;
    dropEmptyToolTips();
}

void Painted::dropEmptyToolTips() {
    // The holder exists only while at least one text is set, since hasToolTips tests nothing but
    // the pointer. Dropping it also ends any reference a getter has returned into it.
    if (toolTips && toolTips->toolTip.empty() && toolTips->disabledToolTip.empty())
        toolTips.reset();
}

const wxString& Painted::getToolTip() const {
    return (toolTips ? *toolTips : emptyToolTips()).toolTip;
}

const wxString& Painted::getDisabledToolTip() const {
    return (toolTips ? *toolTips : emptyToolTips()).disabledToolTip;
}

std::optional<wxString> Painted::provideToolTip(ScopeId scopeId, const wxPoint& point) {
    // The hook by scope id comes first and works without an exposed scope. The scope is looked up
    // when that hook has no answer, and a scope that is not exposed gives no tip.
    if (auto text = useProvideToolTip(scopeId))
        return text;
    const InnerScope* exposed = findExposedScope(scopeId);
    if (!exposed)
        return std::nullopt;
    InnerScope scope = *exposed;
    scope.originate();
    return useProvideToolTip(scope, transformRelPos(scope, point));
}

std::optional<wxString> Painted::useProvideToolTip(const InnerScope&, const wxPoint&) {
    if (!isDisplayed() || !isVisible())
        return std::nullopt;
    // A disabled element shows its disabled text or nothing; it does not fall back to the normal
    // one.
    const wxString& text = isEnabled() ? getToolTip() : getDisabledToolTip();
    if (text.empty())
        return std::nullopt;
    return text;
}

std::optional<wxCursor> Painted::provideCursor(ScopeId scopeId, const wxPoint& point) {
    // A cursor set in the Styles wins over both hooks, whatever the scope.
    if (getStyles()->getCursor().IsOk())
        return getStyles()->getCursor();
    if (auto cursor = useProvideCursor(scopeId))
        return cursor;
    const InnerScope* exposed = findExposedScope(scopeId);
    if (!exposed)
        return std::nullopt;
    InnerScope scope = *exposed;
    scope.originate();
    return useProvideCursor(scope, transformRelPos(scope, point));
}

wxColour Painted::determineBackgroundColor(const Styles* s, ScopeId scopeId, bool disabled,
                                           bool disabledAndSelected, bool dragging, bool hovered,
                                           bool selected) const {
    // The tests run from the strongest state to the weakest, and a state whose colour is not set
    // falls through to the next. A disabled, selected element that has only a selected colour
    // therefore still gets that one. Focus has no switch of its own and is considered on every
    // call.
    const bool off = !isEnabled();
    if (disabledAndSelected && off && isSelected() &&
        s->getBackgroundColorDisabledAndSelected().IsOk())
        return s->getBackgroundColorDisabledAndSelected();
    if (disabled && off && s->getBackgroundColorDisabled().IsOk())
        return s->getBackgroundColorDisabled();
    if (dragging && isActiveDragElement() && s->getBackgroundColorDragging().IsOk())
        return s->getBackgroundColorDragging();
    if (hovered && isHovered(scopeId) && s->getBackgroundColorHovered().IsOk())
        return s->getBackgroundColorHovered();
    if (selected && isSelected() && s->getBackgroundColorSelected().IsOk())
        return s->getBackgroundColorSelected();
    if (isFocused() && s->getBackgroundColorFocused().IsOk())
        return s->getBackgroundColorFocused();
    return s->getBackgroundColor();
}

wxColour Painted::determineBackgroundColor(ScopeId scopeId) const {
    return determineBackgroundColor(getStyles(), scopeId, true, true, true, true, true);
}

wxColour Painted::determineForegroundColor(const Styles* s, ScopeId scopeId, bool disabled,
                                           bool disabledAndSelected, bool hovered,
                                           bool selected) const {
    const bool off = !isEnabled();
    if (disabledAndSelected && off && isSelected() &&
        s->getForegroundColorDisabledAndSelected().IsOk())
        return s->getForegroundColorDisabledAndSelected();
    if (disabled && off && s->getForegroundColorDisabled().IsOk())
        return s->getForegroundColorDisabled();
    if (hovered && isHovered(scopeId) && s->getForegroundColorHovered().IsOk())
        return s->getForegroundColorHovered();
    if (selected && isSelected() && s->getForegroundColorSelected().IsOk())
        return s->getForegroundColorSelected();
    if (isFocused() && s->getForegroundColorFocused().IsOk())
        return s->getForegroundColorFocused();
    return s->getForegroundColor();
}

wxColour Painted::determineForegroundColor(ScopeId scopeId) const {
    return determineForegroundColor(getStyles(), scopeId, true, true, true, true);
}

wxColour Painted::determineBorderColor(ScopeId scopeId) const {
    const Styles* s = getStyles();
    // The border has no disabled colour, so a disabled element that is selected keeps the selected
    // border.
    if (isHovered(scopeId) && s->getBorderColorHovered().IsOk())
        return s->getBorderColorHovered();
    if (isSelected() && s->getBorderColorSelected().IsOk())
        return s->getBorderColorSelected();
    if (isFocused() && s->getBorderColorFocused().IsOk())
        return s->getBorderColorFocused();
    return s->getBorderColor();
}

int Painted::determineOpacity(const Styles* s, ScopeId scopeId, bool disabled, bool hovered,
                              bool selected) const {
    // Unlike the colours, the disabled, hovered and selected opacities are returned without a test
    // whether they are set. Only the focused one must be above 0 to count; otherwise the plain
    // opacity applies.
    if (disabled && !isEnabled())
        return s->getOpacityDisabled();
    if (hovered && isHovered(scopeId))
        return s->getOpacityHovered();
    if (selected && isSelected())
        return s->getOpacitySelected();
    if (isFocused() && s->getOpacityFocused() > 0)
        return s->getOpacityFocused();
    return s->getOpacity();
}

int Painted::determineOpacity(ScopeId scopeId) const {
    return determineOpacity(getStyles(), scopeId, true, true, true);
}

void Painted::draw(ScopeId scopeId) {
    if (!isVisible())
        return;
    const InnerScope* exposed = findExposedScope(scopeId);
    if (!exposed)
        return;
    InnerScope scope = *exposed;
    scope.originate();
    if (getStyles()->getRotate() == -90.0 && getDc()) {
        const wxAffineMatrix2D current = getTransformMatrix();
        wxMatrix2D m;
        wxPoint2DDouble translation;
        current.Get(&m, &translation);
        // With W as the scope's width, a point (x, y) ends at (tx + y, ty + W - 1 - x). For W =
        // 100 the column x = 0 lies on row ty + 99 and x = 99 on row ty; without the 1 the rows
        // would run from ty + 1 to ty + 100. The rotation has to come first, as the translations
        // are given in the turned frame.
        wxAffineMatrix2D matrix;
        matrix.Rotate(MINUS_HALF_PI);
        matrix.Translate(1 - scope.getRect().width, 0);
        // Translating in the turned frame: its x runs down the screen and its y runs left, so
        // the scope's client position (tx, ty) enters as (-ty, tx).
        matrix.Translate(-translation.m_y, translation.m_x);
        setTransformMatrix(matrix);
    }
    useDraw(scope);
}

void Painted::useDraw(const InnerScope& scope) {
    if (scope.getId() != FULL_SCOPE_ID)
        return;
    // With padding in use the scope covers the content alone, so it is grown again for the
    // background to reach under the padding.
    const wxRect rect = isUsePadding() ? fromPaddingRect(scope.getRect()) : scope.getRect();
    drawBackground(rect, FULL_SCOPE_ID, 0);
}

void Painted::drawBackground(const wxRect& rect, ScopeId scopeId, int corners) {
    const wxColour colour = determineBackgroundColor(scopeId);
    const int radius = getStyles()->getScaledBorderRadius();
    if (colour.IsOk()) {
        if (radius < 1)
            drawRectangle(rect, colour);
        else
            drawRoundedRectangle(rect, colour, radius, corners);
    }
    // A border is drawn here for square corners only; a rounded background gets none.
    if (radius == 0)
        drawBorder(rect, determineBorderColor(scopeId), wxALL);
}

void Painted::drawImage(const InnerScope& scope, KaImageResource* image,
                        const BaseSize<wxSize>& size) {
    // The leading colons are needed because the member function scale would otherwise hide the
    // free one.
    drawImage(scope, image, ::scale(size.get(getElementStyle()), getScaleFactor()));
}

void Painted::drawImage(const InnerScope& scope, KaImageResource* image, const wxSize& size) {
    const wxRect& r = scope.getRect();
    // Each half is rounded down by itself: x = 10, width 25 and an image 16 wide give 10 + 12 - 8
    // = 14. An image larger than the scope sticks out on both sides.
    const wxPoint point(r.x + r.width / 2 - size.x / 2, r.y + r.height / 2 - size.y / 2);
    drawBitmap(image, size, determineOpacity(scope.getId()), point);
}

wxRect Painted::fromPaddingRect(wxRect rect) const {
    const Styles* s = getStyles();
    rect.x -= s->getScaledPaddingLeft();
    rect.y -= s->getScaledPaddingTop();
    // A size of 0 or -1 stands for no extent or no limit and must stay as it is. With paddings of
    // 4 and 6, x = 10 and width 100 become x = 6 and width 110.
    if (rect.width > 0)
        rect.width += s->getScaledPaddingLeft() + s->getScaledPaddingRight();
    if (rect.height > 0)
        rect.height += s->getScaledPaddingTop() + s->getScaledPaddingBottom();
    return rect;
}

wxRect Painted::toPaddingRect(wxRect rect) const {
    const Styles* s = getStyles();
    rect.x += s->getScaledPaddingLeft();
    rect.y += s->getScaledPaddingTop();
    if (rect.width > 0)
        rect.width -= s->getScaledPaddingLeft() + s->getScaledPaddingRight();
    if (rect.height > 0)
        rect.height -= s->getScaledPaddingTop() + s->getScaledPaddingBottom();
    return rect;
}

InnerScope Painted::toScopePos(InnerScope scope, const InnerScope& reference) {
    scope.addOffset(wxPoint(-reference.getRect().x, -reference.getRect().y));
    return scope;
}

wxPoint Painted::transformRelPos(const InnerScope& scope, const wxPoint& point) const {
    // The scope's width is the unrotated one here. For a width of 100 the point (5, 30) becomes
    // (69, 5), and the forward turn leads back: (5, 100 - 1 - 69) = (5, 30).
    if (getStyles()->getRotate() != -90.0)
        return point;
    // Inverse of the turn used for layout and drawing: unrotated (x, y) lies at (y, W - 1 - x).
    return wxPoint(scope.getRect().width - 1 - point.y, point.x);
}

bool Painted::hasWindow() const {
    return getWindow() != nullptr;
}

wxWindow* Painted::getWindow() const {
    // The weak reference turns null when the window is destroyed, so hasWindow can change without
    // a call on this element.
    return hostedWindow ? hostedWindow->get() : nullptr;
}

void Painted::setWindowRect(wxRect rect) {
    wxWindow* window = getWindow();
    if (!window || window->GetRect() == rect)
        return;
    // With flags of 0 a -1 means that the current value is kept, so the first call changes the
    // size alone and the second the position alone.
    window->SetSize(-1, -1, rect.width, rect.height, 0);
    window->SetSize(rect.x, rect.y, -1, -1, 0);
}

void Painted::addExposedScopes(LayoutResult& result) {
    forEachExposedScope([this, &result](InnerScope* scope) {
        result.addScope(static_cast<Painted*>(this), scope->getRect(), scope->getId());
    });
}

void Painted::useTransformBoundaries(Boundaries& available, Boundaries& minimum) {
    // The rotation goes first, so that the box layout already works on unrotated sides. The result
    // passes through the same two steps in reverse order.
    applyRotation(available, minimum);
    applyBoxLayout(available, minimum);
}

void Painted::useTransformLayoutResult(LayoutResult& result) {
    applyBoxLayout(result);
    applyRotation(result);
}

void Painted::applyRotation(Boundaries& available, Boundaries& minimum) const {
    if (getStyles()->getRotate() == 0.0)
        return;
    // An upright room of 30 x 200 becomes 200 x 30, so the element lays out as if it were not
    // turned.
    std::swap(available.width, available.height);
    std::swap(minimum.width, minimum.height);
}

void Painted::applyRotation(LayoutResult& result) const {
    if (getStyles()->getRotate() == 0.0 || !result.getFullScope())
        return;
    // The unrotated width W: a scope (x, y, w, h) turned by -90 degrees lies at
    // (y, W - x - w) with its sides exchanged, where it is drawn.
    const int unrotatedWidth = result.getOuterBoundaries().width > 0
                                   ? result.getOuterBoundaries().width
                                   : result.getInnerBoundaries().width;
    for (PaintedScope& scope : result.getScopes()) {
        // With an unrotated width of 200 the scope (10, 4, 50, 20) becomes (4, 140, 20, 50), as
        // 200 - 10 - 50 = 140.
        const wxRect r = scope.getRect();
        scope.setRect(wxRect(r.y, unrotatedWidth - r.x - r.width, r.height, r.width));
    }
    // The exchange comes after the loop and after the width was read, since both rely on the
    // unrotated sides.
    std::swap(result.getOuterBoundaries().width, result.getOuterBoundaries().height);
    std::swap(result.getInnerBoundaries().width, result.getInnerBoundaries().height);
}

void IntScaledPainted::scale(double factor, ElementStyle style) {
    // Both bases have a scale of their own, so both are called, with the same factor and style.
    Painted::scale(factor, style);
    ScalingSizes<int>::scale(factor, style);
}

void WxSizeScaledPainted::scale(double factor, ElementStyle style) {
    Painted::scale(factor, style);
    ScalingSizes<wxSize>::scale(factor, style);
}
