#pragma once

// Online-service facts that a test sets, also from other threads: logged in, both AI services
// available and limits of 600 words until the test says otherwise.
#include "editorcore/OnlineServiceFacts.h"

#include <atomic>

namespace katest {

struct FakeFacts : OnlineServiceFacts {
    std::atomic<bool> loggedIn{true};
    std::atomic<ServiceAvailability> query{ServiceAvailability::AVAILABLE};
    std::atomic<ServiceAvailability> dialog{ServiceAvailability::AVAILABLE};
    std::atomic<int> impulseLimit{600};
    std::atomic<int> dialogLimit{600};
    std::atomic<int> dialogPromptLimit{600};
    std::atomic<bool> loginFlow{false};
    std::atomic<int> loginRequests{0};
    bool isLoggedIn() const override { return loggedIn; }
    ServiceAvailability getAIQueryStatus() const override { return query; }
    ServiceAvailability getAIDialogStatus() const override { return dialog; }
    int getImpulseMaxSourceWords() const override { return impulseLimit; }
    int getDialogMaxSourceWords() const override { return dialogLimit; }
    int getDialogMaxUserPromptWords() const override { return dialogPromptLimit; }
    bool canRequestLogin() const override { return loginFlow; }
    void requestLogin() override { ++loginRequests; }
};

} // namespace katest
