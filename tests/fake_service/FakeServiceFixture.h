#pragma once

// The fake online service in-process on ephemeral ports, driven by curl and jq as a client that
// shares none of its code would drive it.
#include "ControlEndpoint.h"
#include "FakeService.h"
#include "common/test_env.h"
#include "common/tls/TlsTestServer.h"

#include <Poco/Base64Encoder.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace fakesvc {

using katest::runCommand;
using katest::shellQuote;

inline const std::string kApplication =
    std::string(kafake::kApplicationEmail) + ":" + kafake::kApplicationPassword;
inline const std::string kScripts = KA_FAKE_SERVICE_SCRIPTS;
/// curl without the proxies the environment may name: every request goes to 127.0.0.1 itself
/// unless a test passes -x.
// Every curl ends within a minute (a later --max-time of a call wins): a curl left behind by a
// test process that died would otherwise hold the test runner's output pipe open for good.
inline const std::string kCurl = "env -u http_proxy -u HTTP_PROXY -u https_proxy -u HTTPS_PROXY -u "
                                 "all_proxy -u ALL_PROXY curl --max-time 60";

inline std::string base64(const std::string& text) {
    std::ostringstream out;
    Poco::Base64Encoder encoder(out);
    encoder.rdbuf()->setLineLength(0);
    encoder << text;
    encoder.close();
    return out.str();
}

struct CurlResult {
    int exit = -1;
    int status = 0;
    std::string body;
    std::string headers;
    std::string errors;

    /// The value of a response header ("" when absent).
    std::string header(const std::string& name) const {
        std::istringstream lines(headers);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.size() > name.size() && line[name.size()] == ':' &&
                strncasecmp(line.c_str(), name.c_str(), name.size()) == 0)
                return line.substr(line.find_first_not_of(' ', name.size() + 1));
        }
        return {};
    }
};

/// A fake in-process on ephemeral ports, driven by curl; after each test every answer it sent
/// is checked for the HAL form.
class FakeServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        kafake::Options options;
        options.workFolder = dir_.path();
        fake_ = std::make_unique<kafake::FakeService>(options);
    }

    void TearDown() override {
        const auto dump = dir_ / "recorder.json";
        katest::writeFile(dump, kafake::recordedRequestsJson(*fake_));
        const auto check = runCommand("python3 " + shellQuote(kScripts + "/check_hal.py") + " " +
                                      shellQuote(dump.string()));
        EXPECT_EQ(check.status, 0) << check.output;
    }

    std::string root(const std::string& listener = kafake::kHttp) const {
        return fake_->url(listener) + "/karecognition/resources";
    }

    /// curl with `arguments` (already quoted); the body, headers and errors land in files of the
    /// test folder, the status comes from curl's write-out.
    CurlResult curl(const std::string& arguments) {
        const std::string stem = (dir_ / ("curl" + std::to_string(++calls_))).string();
        const auto result = runCommand("(" + kCurl + " -sS -o " + shellQuote(stem + ".body") +
                                       " -D " + shellQuote(stem + ".head") + " -w '%{http_code}' " +
                                       arguments + " 2>" + shellQuote(stem + ".err") + ")");
        CurlResult out;
        out.exit = result.status;
        out.status = std::atoi(result.output.c_str());
        out.body = katest::readFile(stem + ".body");
        out.headers = katest::readFile(stem + ".head");
        out.errors = katest::readFile(stem + ".err");
        lastBody_ = stem + ".body";
        return out;
    }

    CurlResult get(const std::string& url, const std::string& credentials) {
        return curl("-u " + shellQuote(credentials) + " " + shellQuote(url));
    }

    CurlResult send(const std::string& method, const std::string& url,
                    const std::string& credentials, const std::string& json = "") {
        std::string arguments = "-X " + method + " -u " + shellQuote(credentials) +
                                " -H 'Content-Type: application/json' -H 'Accept: "
                                "application/json' ";
        arguments +=
            json.empty() ? "-H 'Content-Length: 0' " : "--data-binary " + shellQuote(json) + " ";
        return curl(arguments + shellQuote(url));
    }

    /// jq -r over the body of the last curl call.
    std::string jq(const std::string& filter) const {
        auto result = runCommand("jq -r " + shellQuote(filter) + " " + shellQuote(lastBody_));
        while (!result.output.empty() && result.output.back() == '\n')
            result.output.pop_back();
        return result.status == 0 ? result.output : "(jq failed: " + result.output + ")";
    }

    std::string absolute(const std::string& href) const { return fake_->url(kafake::kHttp) + href; }

    void addUser(const std::string& email, const std::string& password, bool verified = true,
                 kafake::Terms terms = kafake::Terms::Valid, bool cancelled = false) {
        kafake::Account account;
        account.email = email;
        account.password = password;
        account.verified = verified;
        account.terms = terms;
        account.cancelled = cancelled;
        fake_->addAccount(account);
    }

    /// Only the new password logs in; the old one gets 401 KAE05.
    void expectOnlyNewPassword(const std::string& email, const std::string& newPassword,
                               const std::string& oldPassword) {
        EXPECT_EQ(get(root(), email + ":" + newPassword).status, 200);
        EXPECT_EQ(get(root(), email + ":" + oldPassword).status, 401);
        EXPECT_EQ(jq(".reason"), "KAE05");
    }

    katest::TempDir dir_;
    std::unique_ptr<kafake::FakeService> fake_;
    int calls_ = 0;
    std::string lastBody_;
};

class FakeServiceControlTest : public FakeServiceTest {
protected:
    void SetUp() override {
        kafake::Options options;
        options.workFolder = dir_.path();
        options.control = true;
        fake_ = std::make_unique<kafake::FakeService>(options);
    }

    /// A control call; jq `filter` over its JSON answer.
    std::string control(const std::string& method, const std::string& path,
                        const std::string& filter, const std::string& json = "") {
        const auto answer =
            curl("-X " + method + (json.empty() ? "" : " --data-binary " + shellQuote(json)) + " " +
                 shellQuote(fake_->url(kafake::kControl) + path));
        EXPECT_EQ(answer.exit, 0) << answer.errors;
        lastControlStatus_ = answer.status;
        return jq(filter);
    }

    int lastControlStatus_ = 0;
};

} // namespace fakesvc
