// The program's AI clients: made at their first use, ended by the shutdown's step.
#include "services/ai/AIClients.h"

#include "AIFakeFixture.h"
#include "common/event_pump.h"
#include "common/thread_count.h"
#include "services/KaServerConfigurationManager.h"
#include "services/ai/AIDialogClient.h"
#include "services/ai/AIQueryClient.h"
#include "services/ai/AIQueryClientGUIController.h"
#include "services/ai/AIRequestController.h"
#include "services/ai/LLMManager.h"

#include <gtest/gtest.h>

namespace {

class AIClientsTest : public aitest::AIFakeFixture {};

// Each is made once, at its first use; the shutdown's step ends them all, controllers and model
// manager included, and joins their threads then, not in static destruction after the toolkit.
TEST_F(AIClientsTest, TheShutdownsStepEndsEveryClientAndJoinsTheirThreads) {
    // Lives to the end of the process by design; made first so that its threads count as there.
    KaServerConfigurationManager::getInstance();
    // Whatever earlier tests of this program made goes first.
    AIClients::end();
    const int before = katest::threadCount();
    EXPECT_FALSE(AIRequestController::exists());
    EXPECT_EQ(AIClients::modelsIfMade(), nullptr);

    AIQueryClient& queries = AIQueryClient::getInstance();
    AIDialogClient& dialogs = AIDialogClient::getInstance();
    EXPECT_EQ(&AIClients::queries(), &queries);
    EXPECT_EQ(&AIClients::dialogs(), &dialogs);
    EXPECT_EQ(&AIRequestController::getInstance(), &AIClients::requests());
    EXPECT_EQ(&AIQueryClientGUIController::getInstance(), &AIClients::queryErrors());
    EXPECT_EQ(&LLMManager::getInstance(), AIClients::modelsIfMade());
    EXPECT_TRUE(AIRequestController::exists());
    // The clients' time-out watches run.
    EXPECT_GT(katest::threadCount(), before);

    AIClients::end();
    EXPECT_FALSE(AIRequestController::exists());
    EXPECT_EQ(AIClients::modelsIfMade(), nullptr);
    EXPECT_TRUE(katest::threadsBackTo(before)) << katest::threadNames();
}

} // namespace
