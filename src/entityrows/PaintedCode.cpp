/*
 * Feeds the generic entity row with the data of one code: label, tool tip, bar colour, count and
 * indentation level. The useProvide methods and drawLabel override the base row's hooks, and each
 * locks the weak code pointer anew and falls back to a neutral value when that fails.
 * labelWithPath switches both getLabel and drawLabel from the name to the path, so the two have to
 * be changed together.
 */
#include "entityrows/PaintedCode.h"

#include "data/Code.h"
#include "data/Comment.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "entityrows/CodeLabels.h"
#include "gui/DrawingSupport.h"
#include "gui/Fonts.h"
#include "gui/GuiConverter.h"
#include "gui/GuiUtils.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <wx/dc.h>

namespace {

/// The memos of the filter's type on the project's comments of the passage kinds given.
unsigned countCommentMemos(const std::shared_ptr<Project>& project,
                           const TypeFilter<PassageType>& comments,
                           const TypeFilter<DataItemType>& memos) {
    unsigned count = 0;
    // Sums over comments, so a comment with three matching memos adds 3 and one without any adds
    // nothing.
    for (const auto& comment : PassageRegistry::getComments(project, comments))
        count += static_cast<unsigned>(comment->getMemos(memos).size());
    return count;
}

/// The registry keeps the count of every code, so a row's recount is a look-up.
int codingCount(const Code* code) {
    return PassageRegistry::getCodingCount(code);
}

} // namespace

PaintedCode::PaintedCode(std::weak_ptr<Code> code, bool withClose, Theme theme)
    : PaintedEntity(withClose, theme), code(std::move(code)) {
    initialiseCode();
}

PaintedCode::PaintedCode(Styles* styles, std::weak_ptr<Code> code, bool withClose)
    : PaintedEntity(styles, withClose), code(std::move(code)) {
    initialiseCode();
}

// The name label is not copied; the new row starts with a fresh one. Only the type is set here,
// not the colour bar flag that initialiseCode sets for new rows.
PaintedCode::PaintedCode(const PaintedCode& other)
    : TypedObjectBase(other), ScalingSupport(), PaintedEntity(other), code(other.code),
      labelWithPath(other.labelWithPath), toolTipMaxChars(other.toolTipMaxChars) {
    initType(pgfMask(PGFItemType::PAINTED_CODE, getTypeMask()), PGFItemType::PAINTED_CODE);
}

void PaintedCode::initialiseCode() {
    initType(pgfMask(PGFItemType::PAINTED_CODE, getTypeMask()), PGFItemType::PAINTED_CODE);
    setWithColorBar(true);
}

wxString PaintedCode::getLabel() const {
    const std::shared_ptr<Code> locked = code.lock();
    if (!locked)
        return wxString();
    if (labelWithPath)
        // Without a device context and width the font plays no part: the full path.
        return snippedCodeLabel(nullptr, *locked, wxNullFont, -1);
    // Goes through the row's NameLabel member instead of converting the name directly as the other
    // rows do.
    return nameLabel.of(locked->getName());
}

std::shared_ptr<Memoable> PaintedCode::getMemoableShPtr() const {
    return code.lock();
}

std::optional<wxString> PaintedCode::useProvideToolTip(ScopeId scopeId) {
    switch (scopeId) {
    case CLOSE_SCOPE:
        return uiText("REMOVE_FROM_FILTER");
    case COLOR_BAR_SCOPE:
        return uiText("SET_COLOR");
    case BODY_SCOPE: {
        const std::shared_ptr<Code> locked = code.lock();
        if (!locked)
            return std::nullopt;
        // The path is shortened to the row's own character limit, independent of the width of the
        // row.
        return Converter::kastr2wxstr(locked->getSnippedPath(toolTipMaxChars));
    }
    default:
        return PaintedEntity::useProvideToolTip(scopeId);
    }
}

// The path variant is drawn here because its text depends on the device context and the label's
// width. getLabel has neither and returns the full path, so the drawn text can be shorter than the
// label.
void PaintedCode::drawLabel(const InnerScope& labelRect) {
    if (!labelWithPath) {
        PaintedEntity::drawLabel(labelRect);
        return;
    }
    const std::shared_ptr<Code> locked = code.lock();
    wxDC* dc = getDc();
    if (!locked || !dc)
        return;
    const wxRect& r = labelRect.getRect();
    const wxFont* font = Fonts::getFont(getStyles()->getFont());
    // The font has to be selected before the text is split into lines and drawn, as both work on
    // this device context.
    dc->SetFont(*font);
    const wxColour colour = determineForegroundColor(FULL_SCOPE_ID);
    dc->SetTextForeground(colour.IsOk() ? colour : *wxBLACK);
    const wxString label = snippedCodeLabel(dc, *locked, *font, r.width);
    // The width is clamped at 0 for a label rectangle that layout has squeezed to a negative
    // width.
    const DrawingSupport::TokenInfo info =
        DrawingSupport::tokenizeText(*dc, label, std::max(0, r.width), getLines());
    DrawingSupport::drawText(*dc, info, false, r.GetTopLeft(), wxALIGN_LEFT, wxNullColour);
}

wxColour PaintedCode::useProvideColorBarColor() {
    if (const std::shared_ptr<Code> locked = code.lock())
        return GuiConverter::toWxColour(locked->getColour());
    return *wxRED;
}

unsigned PaintedCode::useProvideItemCount() {
    const std::shared_ptr<Code> locked = code.lock();
    if (!locked)
        return 0;
    const std::shared_ptr<Project> project = locked->getProject();
    // The two special codes are recognised by identity, not by name. A code without a project
    // skips both tests and is counted by its codings.
    if (project && locked == project->getMemoCode())
        return countCommentMemos(project,
                                 TypeFilter<PassageType>::of(typeBits(PassageType::Comment)),
                                 TypeFilter<DataItemType>::exact(DataItemType::Memo));
    if (project && locked == project->getAIMemoCode())
        return countCommentMemos(project, TypeFilter<PassageType>::exact(PassageType::AIComment),
                                 TypeFilter<DataItemType>::exact(DataItemType::AIImpuls));
    // As `PassageRegistry::getCodingCount` and `getChildCodingCount`, from one shared count.
    int count = codingCount(locked.get());
    // A collapsed code with 4 codings and descendants with 2 and 3 shows 9; unfolded it shows 4,
    // as the descendants then have rows to show their own counts.
    if (isCollapsed() && locked->hasChildren())
        for (const auto& descendant : locked->getDescendants())
            count += codingCount(descendant.get());
    return static_cast<unsigned>(std::max(0, count));
}

unsigned PaintedCode::useProvideLevel() {
    const std::shared_ptr<Code> locked = code.lock();
    if (!locked)
        return 0;
    // Depth 1 gives level 0 and depth 3 gives level 2. The clamp keeps depth 0 from turning into a
    // huge unsigned value.
    return static_cast<unsigned>(std::max(0, locked->getDepth() - 1));
}

// Does not touch the code, so this label remains even when the code is gone, while the count and
// the colour still come from the base class.
wxString PaintedAIMemoCode::getLabel() const {
    return uiText("AI_IMPULSES_EMPHASIZED");
}
