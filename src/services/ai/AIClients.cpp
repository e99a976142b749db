#include "services/ai/AIClients.h"

#include "services/Credentials.h"
#include "services/ai/AIDialogClient.h"
#include "services/ai/AIQueryClient.h"
#include "services/ai/AIQueryClientGUIController.h"
#include "services/ai/AIRequestController.h"
#include "services/ai/LLMManager.h"
#include "utils/LogManager.h"

#include <memory>

namespace {

struct Made {
    std::unique_ptr<LLMManager> models;
    std::unique_ptr<AIQueryClient> queries;
    std::unique_ptr<AIDialogClient> dialogs;
    std::unique_ptr<AIRequestController> requests;
    std::unique_ptr<AIQueryClientGUIController> queryErrors;
    bool ended = false;
};

/// Never destroyed: what it holds is ended by `AIClients::end`, not by static destruction.
Made& made() {
    static Made* held = new Made;
    return *held;
}

template <class T, class Make> T& madeOnce(std::unique_ptr<T>& slot, Make make, const char* name) {
    if (!slot) {
        if (made().ended)
            LogManager::getInstance().log(std::string("AI clients: ") + name +
                                          " made after the shutdown ended them");
        slot = make();
    }
    return *slot;
}

} // namespace

void AIClients::end() {
    Made& all = made();
    all.ended = true;
    // Each goes while what it uses is still there.
    all.queryErrors.reset();
    all.requests.reset();
    all.dialogs.reset();
    all.queries.reset();
    all.models.reset();
}

LLMManager& AIClients::models() {
    return madeOnce(
        made().models,
        [] { return std::make_unique<LLMManager>(AppCredentialsProvider::getInstance()); },
        "the model manager");
}

AIQueryClient& AIClients::queries() {
    return madeOnce(
        made().queries, [] { return std::make_unique<AIQueryClient>(); }, "the query client");
}

AIDialogClient& AIClients::dialogs() {
    return madeOnce(
        made().dialogs, [] { return std::make_unique<AIDialogClient>(); }, "the dialog client");
}

AIRequestController& AIClients::requests() {
    return madeOnce(
        made().requests, [] { return std::make_unique<AIRequestController>(queries(), dialogs()); },
        "the request controller");
}

AIQueryClientGUIController& AIClients::queryErrors() {
    return madeOnce(
        made().queryErrors, [] { return std::make_unique<AIQueryClientGUIController>(queries()); },
        "the query errors' controller");
}

LLMManager* AIClients::modelsIfMade() {
    return made().models.get();
}

AIRequestController* AIClients::requestsIfMade() {
    return made().requests.get();
}
