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
    const Step steps[] = {
        {4, false, "RDP-Verbindung getrennt"},
        {7, false, "RDP-Session gesperrt"}, // locking changes nothing
        {8, false, "RDP-Session entsperrt"},
        {3, true, "RDP-Verbindung hergestellt"},
        {6, false, "Benutzer von RDP-Session abgemeldet"},
        {5, true, "Benutzer in RDP-Session angemeldet"},
        {9, true, "RDP Session-Event: 9"},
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
        EXPECT_FALSE(RDPManager::IsRDPDisconnected()); // not a remote session
        RDPManager::Cleanup();
    }
    {
        katest::EnvironmentOverride remote("XRDP_SESSION", "1");
        EXPECT_TRUE(RDPManager::IsRDPSession());
        EXPECT_FALSE(RDPManager::Initialize(nullptr)); // no notifications here: monitoring off
        EXPECT_TRUE(log.contains("WTS-Registration fehlgeschlagen (Error: 0)"));
        EXPECT_TRUE(RDPManager::Initialize(nullptr)); // once initialized, a second call is quiet
        RDPManager::OnSessionChange(4);
        EXPECT_TRUE(RDPManager::IsRDPDisconnected());
        RDPManager::Cleanup();
    }
}

} // namespace
