#pragma once

// The account dialog fixture with the password-policy service pointed at an in-process fake.

#include "AccountTestSupport.h"

#include "dialogs/account/PasswordFormDlg.h"
#include "dialogs/account/PasswordPolicyCheck.h"
#include "dialogs/account/PasswordPolicyPanel.h"
#include "services/Credentials.h"
#include "services/ryn/PasswordPolicyService.h"

#include "FakeService.h"
#include "services/FakeWithUser.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace accttest {

class PolicyFixture : public AccountDialogFixture {
protected:
    void SetUp() override {
        AccountDialogFixture::SetUp();
        fake = katest::fakeWithUser(dir.path(), "user@fake-service.test", "user-Secret-1!");
        reachService(true);
    }
    void TearDown() override {
        PasswordPolicyCheck::joinWorkers();
        reachService(false);
        fake.reset();
        AccountDialogFixture::TearDown();
    }

    /// The process-wide policy service asks the fake, or no server at all.
    void reachService(bool reachable) {
        PasswordPolicyService& service = PasswordPolicyService::getInstance();
        service.getServerConfig().clearServers();
        if (reachable) {
            service.getServerConfig().addServer(fake->url(kafake::kHttp));
            service.setClientCredentials(Credentials(
                kafake::kApplicationEmail, SecretValue(std::string(kafake::kApplicationPassword))));
        } else {
            service.setClientCredentials(Credentials());
        }
    }
    /// Every policy answer of the fake waits that long; the body, when given, replaces it.
    void slowAnswers(std::chrono::milliseconds delay, const std::string& body = "") {
        kafake::FaultRule rule;
        rule.route = "validatePassword";
        rule.fault.delay = delay;
        if (!body.empty())
            rule.fault.body = body;
        fake->addFault(rule);
    }
    /// The bodies of the policy requests the fake served.
    std::vector<std::string> policyRequests() const {
        std::vector<std::string> bodies;
        for (const kafake::RecordedRequest& request : fake->requests())
            if (request.route == "validatePassword")
                bodies.push_back(request.body);
        return bodies;
    }
    /// Waits until the form's check has applied an answer after the given count, the answer
    /// to its newest check among them, and no check is pending or running. (An earlier answer,
    /// such as the opening's, may be applied after the count was taken, and a worker ends a
    /// moment before its answer is applied.)
    static bool answered(PasswordFormDlg* form, int appliedBefore) {
        PasswordPolicyCheck& check = form->getPolicyCheck();
        return katest::waitFor([&check, appliedBefore] {
            return check.getAppliedCount() > appliedBefore && !check.isTimerRunning() &&
                   check.getAppliedGeneration() == check.getGeneration() &&
                   PasswordPolicyCheck::getRunningWorkerCount() == 0;
        });
    }
    /// Waits until no check is pending or running (answers applied or dropped).
    static bool settled(PasswordFormDlg* form) {
        PasswordPolicyCheck& check = form->getPolicyCheck();
        return katest::waitFor([&check] {
            return !check.isTimerRunning() && PasswordPolicyCheck::getRunningWorkerCount() == 0;
        });
    }

    katest::TempDir dir;
    std::unique_ptr<kafake::FakeService> fake;
};

} // namespace accttest
