/*
 * Shows the prompt text of one AI meta information in a pin and closes the pin before that object
 * is deleted. The object is not kept in a member here but fetched from the base's pinable each
 * time. The delete signal is connected as the last step of create, after init and the theme.
 */
#include "pinboard/AIMetaInfoPin.h"

#include "data/MetaInfo.h"
#include "data/MetaInfoRegistry.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "pinboard/PinEntityFactory.h"
#include "utils/kastr.h"

AIMetaInfoPin::AIMetaInfoPin(wxWindow* parent, const std::shared_ptr<AIMetaInfo>& info)
    : Pin(parent, Pinable(info)) {}

AIMetaInfoPin* AIMetaInfoPin::create(wxWindow* parent, const std::shared_ptr<AIMetaInfo>& info) {
    auto* pin = new AIMetaInfoPin(parent, info);
    pin->init(PinEntityFactory::createAIMetaInfoPinEntity(info, Theme::ENTITY_LIGHT));
    pin->applyTheme(Theme::AI_PIN);
    pin->hubConnections += MetaInfoRegistry::actions().connect(
        MetaInfoAction::BEFORE_DELETE, &AIMetaInfoPin::beforeDeleteAIMetaInfo, pin,
        Subscription(true));
    return pin;
}

AIMetaInfoPin::~AIMetaInfoPin() {
    hubConnections.clear();
}

void AIMetaInfoPin::createComponents(PaintedSizer* entity) {
    Pin::createComponents(entity);
    editor->setEditorStyle(META_INFO_EDITOR_STYLE);
}

void AIMetaInfoPin::buildContent() {
    const std::shared_ptr<AIMetaInfo>& info = pinable.getAIMetaInfo();
    if (!info || !editor)
        return;
    // Without a prompt text the editor stays empty and is not rendered.
    if (const std::shared_ptr<AIMetaInfoText>& prompt = info->getPromptText()) {
        editor->addText(prompt, 0, 0);
        editor->renderAll(false, kastr());
    }
}

// Compares the objects themselves, so another meta information with equal content does not close
// the pin.
SlotResult AIMetaInfoPin::beforeDeleteAIMetaInfo(MetaInfoActionData data) {
    const std::shared_ptr<AIMetaInfo>& info = pinable.getAIMetaInfo();
    if (info && data.item.get() == info.get())
        close();
    return SlotResult::NEXT_SLOT;
}
