// A finished transcription job taken over against the in-process fake service: the text made
// from it is selected in the text manager once JOB_PICKED_UP arrives; a destroyed text manager
// is forgotten.
#include "controllers/TextManagerRynClientController.h"

#include "commands/CommandRegistry.h"
#include "data/DocumentRegistry.h"
#include "managers/TextManager.h"
#include "services/Credentials.h"

#include "ControllersFixture.h"
#include "services/ryn/RynClientFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

using katest::processEvents;

namespace {

// Runs the controller against a logged-in client whose server lives in the same process, so a job
// can be finished on demand.
class TextManagerRynClientTest : public katest::ControllersFixture {
public:
    void SetUp() override {
        ControllersFixture::SetUp();
        CommandRegistry::createCommandStack(project);
        manager = TextManager::create(frame, 347);
        frame->GetSizer()->Add(manager, 1, wxEXPAND);
        frame->Layout();
        fake = katest::fakeWithUser(dir.path(), rynt::kUserEmail, rynt::kUserPassword);
        // The client gets the address of the provider member, which is declared before it and
        // therefore destroyed after it.
        client = std::make_unique<RynClient>(&provider);
        client->addServer(fake->url(kafake::kHttp));
        client->setJobPath(dir.path() / "jobs");
        client->login(Credentials(rynt::kUserEmail, SecretValue(rynt::kUserPassword)));
        // A fatal failure here skips the test body but not TearDown, where resetting the still
        // empty controller pointer does no harm.
        ASSERT_TRUE(client->isLoggedIn());
        controller = std::make_unique<TextManagerRynClientController>(*client);
        controller->setTextManager(manager);
    }
    void TearDown() override {
        // Taken down against the order of building: the controller refers to the client, and the
        // client was set up with the service's address.
        controller.reset();
        client.reset();
        fake.reset();
        ControllersFixture::TearDown();
    }

    /// A job of the fake brought to TRANSCRIPT_PROVIDED with the shared result fixture.
    std::shared_ptr<RynJob> finishedJob() {
        const auto job = rynt::createJobAtFake(*client, L"/media/interview.wav");
        std::ifstream in(std::filesystem::path(KA_TEST_DATA_DIR) / "services" /
                         "transcription_result.json");
        // The result is stored before the status announces it, so a client that sees
        // TRANSCRIPT_PROVIDED can find the transcript. The polling step is then called directly,
        // which lets a test check the new job state as soon as this returns.
        fake->setJobResult(job->getTechnicalId(), std::string((std::istreambuf_iterator<char>(in)),
                                                              std::istreambuf_iterator<char>()));
        fake->setJobStatus(job->getTechnicalId(), "TRANSCRIPT_PROVIDED");
        client->getPolling().updateJobs(client->getJobList().getJobs());
        return job;
    }

    katest::TempDir dir;
    std::unique_ptr<kafake::FakeService> fake;
    AppCredentialsProvider provider;
    std::unique_ptr<RynClient> client;
    std::unique_ptr<TextManagerRynClientController> controller;
    TextManager* manager = nullptr;
};

TEST_F(TextManagerRynClientTest, TheTextTakenOverIsSelectedOnceTheJobIsPickedUp) {
    const auto job = finishedJob();
    ASSERT_EQ(job->getState(), RynJob::State::TRANSCRIPT_PROVIDED);
    ASSERT_TRUE(client->getTakeOver().transferJobToDocumentRegistry(job));
    // The text is in the registry as soon as the transfer returns, while its selection waits for
    // JOB_PICKED_UP; that is why the last check pumps events instead of looking once.
    const std::shared_ptr<Text> made = DocumentRegistry::getRecentText();
    ASSERT_NE(made, nullptr);
    // The job was made for /media/interview.wav; folder and extension are dropped for the text's
    // name.
    EXPECT_EQ(made->getName(), u"interview");
    EXPECT_TRUE(katest::pumpUntil([&] { return manager->isSelected(made.get()); }));
}

TEST_F(TextManagerRynClientTest, ATextManagerDestroyedFirstIsForgotten) {
    const auto job = finishedJob();
    // The controller was given this manager in SetUp and is not told by the test that it goes; it
    // has to notice the destruction itself before the event comes.
    manager->Destroy();
    manager = nullptr;
    processEvents();
    ASSERT_TRUE(client->getTakeOver().transferJobToDocumentRegistry(job));
    // The event arrives and finds no text manager: nothing happens.
    int picked = 0;
    ScopedConnections counting;
    struct Counter {
        int* count;
        SlotResult on(RynEventSlotData) {
            ++*count;
            return SlotResult::NEXT_SLOT;
        }
    } counter{&picked};
    // Connected after the transfer and still expected to count 1, so the event has to be delivered
    // later, while the loop is pumped. Waiting for it proves that the event really ran with the
    // manager gone.
    counting += client->connectRynEvent(RynEvent::JOB_PICKED_UP, &Counter::on, &counter);
    EXPECT_TRUE(katest::pumpUntil([&] { return picked == 1; }));
}

} // namespace
