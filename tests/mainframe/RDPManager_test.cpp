/*
 * Checks how RDPManager turns numeric session codes into an active flag and log lines, and how
 * XRDP_SESSION decides whether a session counts as remote. The manager's state is shared by the
 * whole process, so both tests begin and end with Cleanup. Within a test the calls build on each
 * other, so their order matters.
 */
#include "mainframe/RDPManager.h"

#include "common/gui_test_app.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <cstdlib>
#include <string>

namespace {

TEST(RDPManager, SessionCodesTable) {
    katest::LogCapture log;
    RDPManager::Cleanup();
    // Before Initialize a notification still sets the state, but the session counts as active.
    RDPManager::OnSessionChange(4);
    EXPECT_TRUE(RDPManager::IsSessionActive());
    EXPECT_TRUE(RDPManager::Initialize(nullptr)); // resets to active
    EXPECT_TRUE(RDPManager::IsSessionActive());

    struct Step {
        unsigned long long code;
        bool active;
        const char* line;
    };
    // The rows run in sequence on one state: 7 keeps the false left by 4, and placed after 3 it
    // would have to expect true.
    const Step steps[] = {
        {4, false, "Remote desktop disconnected"},
        {7, false, "Remote desktop session locked"}, // locking changes nothing
        {8, false, "Remote desktop session unlocked"},
        {3, true, "Remote desktop connected"},
        {6, false, "A user logged off from the remote desktop session"},
        {5, true, "A user logged on to the remote desktop session"},
        {9, true, "Remote desktop session event: 9"},
    };
    for (const Step& step : steps) {
        RDPManager::OnSessionChange(step.code);
        EXPECT_EQ(RDPManager::IsSessionActive(), step.active) << step.code;
        EXPECT_TRUE(log.contains(step.line)) << step.line;
    }
    RDPManager::Cleanup();
}

TEST(RDPManager, RemoteSessionFollowsTheEnvironment) {
    katest::LogCapture log;
    RDPManager::Cleanup();
    {
        katest::EnvironmentOverride local("XRDP_SESSION", nullptr);
        EXPECT_FALSE(RDPManager::IsRDPSession());
        EXPECT_TRUE(RDPManager::Initialize(nullptr)); // nothing registered, nothing logged
        EXPECT_FALSE(log.contains("RDP"));
        RDPManager::OnSessionChange(4);
        // Being disconnected takes both a remote session and an inactive one; code 4 alone gives
        // only the second.
        EXPECT_FALSE(RDPManager::IsRDPDisconnected()); // not a remote session
        // Without this the next block's first Initialize would count as a repeated call and return
        // true instead of reporting the failed registration.
        RDPManager::Cleanup();
    }
    {
        katest::EnvironmentOverride remote("XRDP_SESSION", "1");
        EXPECT_TRUE(RDPManager::IsRDPSession());
        EXPECT_FALSE(RDPManager::Initialize(nullptr)); // no notifications here: monitoring off
        EXPECT_TRUE(log.contains("its registration failed (error 0)"));
        EXPECT_TRUE(RDPManager::Initialize(nullptr)); // once initialized, a second call is quiet
        RDPManager::OnSessionChange(4);
        EXPECT_TRUE(RDPManager::IsRDPDisconnected());
        RDPManager::Cleanup();
    }
}

} // namespace
