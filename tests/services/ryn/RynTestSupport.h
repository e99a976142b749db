/*
 * Gives tests a fake service with its own temporary folder and one user, and REST clients that
 * talk to it. SetUp builds the fake before each test, and the fixture's helpers all go through
 * that one fake: a test changes the account or adds a fault, makes its calls through a client,
 * then reads the recorded requests back. errorBody builds a reply body that can be handed to a
 * fault.
 */
#pragma once

#include "services/KaError.h"
#include "services/KaRestClient.h"

#include "FakeService.h"
#include "common/test_env.h"
#include "services/FakeWithUser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rynt {

constexpr const char* kUserEmail = "ryn@fake-service.test";
constexpr const char* kUserPassword = "ryn-Secret-1!";

/// A fake with one verified user, and REST clients to it.
class FakeServiceTest : public ::testing::Test {
protected:
    void SetUp() override { fake_ = katest::fakeWithUser(dir_.path(), kUserEmail, kUserPassword); }

    std::shared_ptr<KaRestClient> client(const std::string& email = kUserEmail,
                                         const std::string& password = kUserPassword) const {
        auto made = std::make_shared<KaRestClient>(email, SecretValue(password), "1.0");
        made->initSession(fake_->url(kafake::kHttp));
        made->setTimeoutForTests(std::chrono::milliseconds(5000));
        made->setMaxRetries(1);
        made->setConnectionErrorResponse(KaErrorUtil::createConnectionErrorResponse());
        return made;
    }
    std::shared_ptr<KaRestClient> applicationClient() const {
        return client(kafake::kApplicationEmail, kafake::kApplicationPassword);
    }

    /// The fake's account as a test sets it up, the user of `client()`.
    void account(const std::function<void(kafake::Account&)>& change) {
        // The change runs on a copy, so the fake sees nothing of it until addAccount. The user
        // must be known to the fake, since the lookup is dereferenced.
        kafake::Account user = *fake_->account(kUserEmail);
        change(user);
        fake_->addAccount(user);
    }

    /// The requests a route served.
    std::vector<kafake::RecordedRequest> requestsOf(const std::string& route) const {
        std::vector<kafake::RecordedRequest> found;
        for (auto& request : fake_->requests())
            if (request.route == route)
                found.push_back(request);
        return found;
    }

    void fault(const std::string& route, int status, const std::string& body = "",
               unsigned nth = 0) {
        kafake::FaultRule rule;
        rule.route = route;
        rule.nth = nth;
        rule.fault.status = status;
        // An empty body leaves the rule's default body as it is.
        if (!body.empty())
            rule.fault.body = body;
        fake_->addFault(rule);
    }

    katest::TempDir dir_;
    // Declared after dir_, so it is destroyed first, while the folder it was given still exists.
    std::unique_ptr<kafake::FakeService> fake_;
};

// The reason goes in unescaped, so it must hold no quote or backslash.
inline std::string errorBody(const std::string& reason) {
    return "{\"reason\":\"" + reason + "\",\"title\":\"Title " + reason +
           "\",\"detail\":\"Detail\"}";
}

} // namespace rynt
