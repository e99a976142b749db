#include "controllers/TextManagerMediaBarController.h"

#include "managers/TextManager.h"

void TextManagerMediaBarController::setTextManager(TextManager* manager) {
    textManager = manager;
}

void TextManagerMediaBarController::addMediaBar(MediaBar* bar) {
    if (bar)
        connections += bar->connectMediaBarAction(
            MediaBarAction::MEDIA_SELECTED_WITHOUT_PROVIDER,
            &TextManagerMediaBarController::onMediaSelectedWithoutProvider, this);
}

SlotResult
TextManagerMediaBarController::onMediaSelectedWithoutProvider(MediaBarActionSlotData data) {
    auto* bar = dynamic_cast<MediaBar*>(data.sender);
    if (!bar || !textManager || bar->getLastChosenFile().empty())
        return SlotResult::NEXT_SLOT;
    textManager->newText(true, true, bar->getLastChosenFile());
    return SlotResult::NEXT_SLOT;
}
