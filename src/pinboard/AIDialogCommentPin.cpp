/*
 * Fills a pin with the memos of one AI dialog and closes it when that dialog is about to be
 * deleted. The constructor only stores the dialog and connects to the registry; create then runs
 * init and applyTheme on the finished object, where virtual calls reach the overrides of this
 * class.
 */
#include "pinboard/AIDialogCommentPin.h"

#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Project.h"
#include "editor/Editor.h"
#include "pinboard/CommentPinSupport.h"
#include "pinboard/PinEntityFactory.h"

AIDialogCommentPin::AIDialogCommentPin(wxWindow* parent, const std::shared_ptr<AIDialog>& dialog)
    : Pin(parent, Pinable(dialog)), aiDialog(dialog) {
    hubConnections += AIDialogRegistry::actions().connect(AIDialogAction::BEFORE_DELETE,
                                                          &AIDialogCommentPin::beforeDeleteAIDialog,
                                                          this, Subscription(true));
}

AIDialogCommentPin* AIDialogCommentPin::create(wxWindow* parent,
                                               const std::shared_ptr<AIDialog>& dialog) {
    auto* pin = new AIDialogCommentPin(parent, dialog);
    pin->init(PinEntityFactory::createAIDialogCommentPinEntity(dialog, Theme::ENTITY_ON_COMMENT));
    pin->applyTheme(Theme::COMMENT_PIN);
    return pin;
}

// Drops the connections first, while the pin is still whole.
AIDialogCommentPin::~AIDialogCommentPin() {
    hubConnections.clear();
}

void AIDialogCommentPin::createComponents(PaintedSizer* entity) {
    // The base call has to come first: the editor is dereferenced right after it without a check.
    Pin::createComponents(entity);
    CommentPinSupport::setUpEditor(*editor);
}

void AIDialogCommentPin::buildContent() {
    if (aiDialog && editor)
        CommentPinSupport::addMemos(*editor, aiDialog.get());
}

// Matches by object identity, and only for a dialog of the active project. NEXT_SLOT is returned
// whether or not the pin closes.
SlotResult AIDialogCommentPin::beforeDeleteAIDialog(AIDialogActionData data) {
    if (aiDialog && data.item.get() == aiDialog.get() &&
        aiDialog->getProject() == Project::getActiveProject())
        close();
    return SlotResult::NEXT_SLOT;
}
