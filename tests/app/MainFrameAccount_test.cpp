// The main window's shell and the account coordinator: the shell initialises it with itself,
// and its end shuts it down, after which no event of the service client reaches a slot of it.
#include "app/MainFrame.h"
#include "managers/account/RynAccountCoordinator.h"
#include "services/Credentials.h"
#include "services/ryn/RynClient.h"

#include "common/gui_test_app.h"
#include "common/message_box.h"

#include <gtest/gtest.h>

namespace {

/// Counts one event of a client, after the coordinator's slots ran.
class FailedLogins {
public:
    explicit FailedLogins(RynClient& client) {
        connection += client.connectRynEvent(RynEvent::LOGIN_FAILED, &FailedLogins::on, this);
    }
    int seen = 0;

private:
    SlotResult on(RynEventSlotData) {
        ++seen;
        return SlotResult::NEXT_SLOT;
    }
    ScopedConnections connection;
};

TEST(MainFrameAccountTest, TheShellInitialisesTheCoordinatorAndItsEndShutsItDown) {
    // A client that names no service: every login fails at once with an error to show.
    AppCredentialsProvider provider;
    RynClient client(&provider);
    FailedLogins failed(client);
    RynAccountCoordinator& coordinator = *RynAccountCoordinator::getInstance();
    coordinator.useClient(&client);
    auto* frame = new MainFrame(false);
    EXPECT_TRUE(coordinator.isInitialized());
    EXPECT_EQ(coordinator.getMainWindow(), frame);
    {
        katest::MessageBoxAnswerer answerer;
        client.login(Credentials("user@example.org", SecretValue(std::string("Pw-1"))));
        ASSERT_TRUE(katest::waitFor([&] { return failed.seen == 1; }));
        EXPECT_EQ(answerer.texts.size(), 1u);
    }
    frame->Destroy();
    katest::processEvents();
    EXPECT_FALSE(coordinator.isInitialized());
    EXPECT_EQ(coordinator.getMainWindow(), nullptr);
    {
        katest::MessageBoxAnswerer answerer;
        client.login(Credentials("user@example.org", SecretValue(std::string("Pw-1"))));
        ASSERT_TRUE(katest::waitFor([&] { return failed.seen == 2; }));
        katest::processEvents();
        EXPECT_TRUE(answerer.texts.empty());
        EXPECT_TRUE(KaDialogBase::getOpenDialogs().empty());
    }
    coordinator.useClient(nullptr);
}

} // namespace
