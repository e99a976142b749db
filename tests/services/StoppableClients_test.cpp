// The list of weak REST clients stopped all together: it keeps none alive, forgets the ones gone,
// and stops every living one it gave out.

#include "services/StoppableClients.h"

#include "files/SecretValue.h"
#include "services/KaRestClient.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

/// A client that tells whether it was stopped.
class StopProbe : public KaRestClient {
public:
    using KaRestClient::isStopRequested;
    using KaRestClient::KaRestClient;
};

std::shared_ptr<StopProbe> stopProbe() {
    return std::make_shared<StopProbe>("stop@example.test", SecretValue("Stop-pass-1"), "1.0");
}

} // namespace

TEST(StoppableClientsTest, GivesOutAndStopsOnlyTheLivingClientsAndKeepsNoneAlive) {
    StoppableClients list;
    list.add(nullptr);
    EXPECT_EQ(list.livingCount(), 0u);

    auto kept = stopProbe();
    auto gone = stopProbe();
    const std::weak_ptr<StopProbe> goneSeen = gone;
    list.add(kept);
    list.add(gone);
    EXPECT_EQ(list.livingCount(), 2u);
    gone.reset();
    EXPECT_TRUE(goneSeen.expired());
    EXPECT_EQ(list.livingCount(), 1u);

    const auto living = list.take();
    ASSERT_EQ(living.size(), 1u);
    EXPECT_EQ(living.front(), kept);
    EXPECT_EQ(list.livingCount(), 0u);
    EXPECT_TRUE(list.take().empty());

    EXPECT_FALSE(kept->isStopRequested());
    StoppableClients::stopEach(living);
    EXPECT_TRUE(kept->isStopRequested());

    // The list is usable again after a take.
    auto later = stopProbe();
    list.add(later);
    EXPECT_EQ(list.take().size(), 1u);
    EXPECT_FALSE(later->isStopRequested());
}
