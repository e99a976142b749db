/*
 * Checks three maintenance switches on one process-wide object: they start off, a toggle returns
 * the new state, and turning one on leaves the other two off.
 */
#include "services/TransportFaultInjector.h"

#include <gtest/gtest.h>

TEST(TransportFaultInjector, ThreeIndependentSwitchesStartOff) {
    TransportFaultInjector* injector = TransportFaultInjector::getInstance();
    ASSERT_EQ(injector, TransportFaultInjector::getInstance());
    EXPECT_FALSE(injector->isGlobalMaintenance());
    EXPECT_FALSE(injector->isAIQueryMaintenance());
    EXPECT_FALSE(injector->isAIDialogMaintenance());

    EXPECT_TRUE(injector->toggleAIQueryMaintenance());
    EXPECT_TRUE(injector->isAIQueryMaintenance());
    EXPECT_FALSE(injector->isGlobalMaintenance());
    EXPECT_FALSE(injector->isAIDialogMaintenance());
    EXPECT_FALSE(injector->toggleAIQueryMaintenance());

    // Like the switch above, these two are toggled twice, so the shared instance is left with all
    // three off for tests that run later in the process.
    EXPECT_TRUE(injector->toggleGlobalMaintenance());
    EXPECT_TRUE(injector->toggleAIDialogMaintenance());
    EXPECT_TRUE(injector->isGlobalMaintenance() && injector->isAIDialogMaintenance());
    EXPECT_FALSE(injector->toggleGlobalMaintenance());
    EXPECT_FALSE(injector->toggleAIDialogMaintenance());
    EXPECT_FALSE(injector->isGlobalMaintenance() || injector->isAIDialogMaintenance() ||
                 injector->isAIQueryMaintenance());
}
