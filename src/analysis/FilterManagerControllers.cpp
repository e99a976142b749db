#include "analysis/FilterManagerControllers.h"

// Never deleted: filters and managers may still deregister while the process shuts down.

CodeFilterManagerController& CodeFilterManagerController::getInstance() {
    static auto* instance = new CodeFilterManagerController();
    return *instance;
}

GroupFilterManagerController& GroupFilterManagerController::getInstance() {
    static auto* instance = new GroupFilterManagerController();
    return *instance;
}

AIDialogFilterManagerController& AIDialogFilterManagerController::getInstance() {
    static auto* instance = new AIDialogFilterManagerController();
    return *instance;
}

TextFilterManagerController& TextFilterManagerController::getInstance() {
    static auto* instance = new TextFilterManagerController();
    return *instance;
}
