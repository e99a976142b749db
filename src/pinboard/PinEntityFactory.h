#pragma once

#include "gui/Themeable.h"
#include "pgf/PaintedScope.h"

#include <memory>

#include <wx/string.h>

class AIDialog;
class AIMetaInfo;
class Code;
class DocRange;
class Group;
class PaintedEntity;
class PaintedSizer;
class Pinable;
class TableCell;
class Text;

/// Builds the painted header row of a pinned item, for the pins on the board and for the
/// entries of the pin popup, and adds and updates the row's pin-state icon. Every row is a
/// horizontal sizer holding one entity with its close icon (`PaintedEntity::CLOSE_SCOPE`), but
/// a table cell's, which is the cell's `PaintedTableSelection` itself. The caller owns what it
/// gets: sizers own nothing, so it goes by `dispose` (a canvas does that for its scene). GUI
/// thread only.
class PinEntityFactory {
public:
    /// The scope of the pin-state icon.
    static constexpr ScopeId PIN_STATE_SCOPE = 5020;

    /// The row of the item's kind (text, group, code, document range, table cell, AI dialog, AI
    /// meta information: the first the item handles) with a `PinableUserData` for a copy of
    /// the item and the unpinned pin-state icon. Null, with nothing made, for an item of no
    /// kind. Themes: `Theme::ENTITY_ON_COMMENT` or `Theme::ENTITY_LIGHT` on the board,
    /// `Theme::ENTITY_DARK` in the popup.
    static PaintedSizer* createPinEntity(const Pinable& item, Theme theme);

    /// The bare rows of one kind: no user data and no pin-state icon.
    static PaintedSizer* createTextCommentPinEntity(const std::weak_ptr<Text>& text, Theme theme);
    static PaintedSizer* createCodeCommentPinEntity(const std::weak_ptr<Code>& code, Theme theme);
    static PaintedSizer* createGroupCommentPinEntity(const std::weak_ptr<Group>& group,
                                                     Theme theme);
    static PaintedSizer* createAIDialogCommentPinEntity(const std::weak_ptr<AIDialog>& dialog,
                                                        Theme theme);
    static PaintedSizer* createDocRangePinEntity(const DocRange& range, Theme theme);
    /// The cell's table selection, in the popup's look exactly for `Theme::ENTITY_DARK`.
    static PaintedSizer* createTableSelectionPinEntity(const TableCell& cell, Theme theme);
    static PaintedSizer* createAIMetaInfoPinEntity(const std::shared_ptr<AIMetaInfo>& info,
                                                   Theme theme);

    /// Adds the pin-state icon to the row's last entity (nothing without one, or when it has
    /// the icon already).
    static void addPinStateIcon(PaintedSizer* sizer, bool pinned);
    /// Shows the state on the pin-state icon of the row's last entity; nothing when there is no
    /// entity or it has no such icon.
    static void updatePinStateIcon(PaintedSizer* sizer, bool pinned);
    /// "PINBOARD_UNPIN" for a pinned item, "PINBOARD_PIN" for an unpinned one.
    static wxString tackToolTipKey(bool pinned);
    /// The element of the last of the sizer's own items (nested sizers are not entered) that is
    /// a `PaintedEntity`; null when none is.
    static PaintedEntity* findLastEntity(PaintedSizer* sizer);
};
