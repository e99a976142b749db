#include "controllers/TextManagerRynClientController.h"

#include "data/DocumentRegistry.h"
#include "data/Text.h"
#include "managers/TextManager.h"

TextManagerRynClientController::TextManagerRynClientController(RynClient& client) {
    connections += client.connectRynEvent(RynEvent::JOB_PICKED_UP,
                                          &TextManagerRynClientController::onJobPickedUp, this);
}

void TextManagerRynClientController::setTextManager(TextManager* manager) {
    textManager = manager;
}

SlotResult TextManagerRynClientController::onJobPickedUp(RynEventSlotData /*data*/) {
    if (TextManager* manager = textManager.get())
        if (const std::shared_ptr<Text> text = DocumentRegistry::getRecentText())
            manager->select(text);
    return SlotResult::NEXT_SLOT;
}
