// The fake's state as the control endpoint reads it, saved to a file and started from again.
#include "FakeServiceFixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

// Checks that the fake's state survives being read over the control endpoint, written to disk and
// loaded again. The tests seed one rich account, leave a password change waiting for its code, and
// then look at that state three ways: through jq filters on the control answer, by comparing the
// JSON of two fakes in one process, and by replaying recorded requests against a separately
// spawned executable. The replay works only if the save comes first, the recorder is cleared next
// and the requests follow, because the new process starts from the saved moment.
extern char** environ;

namespace {

using namespace fakesvc;

// Both constants are curl credentials in the form address:password, and they have to match the
// accounts seeded below and in seed.json.
const std::string kReplayUser = "r@example.test:Replay-pass-1";
const std::string kLeavingUser = "x@example.test:Leaving-pass-1";

// Some entries leave fields out on purpose, so the reads also show the defaults: voucher V-1 is a
// bare number and reads back as 30 minutes, not expired; the German model reads back as PRIMARY
// and enabled; the agreement reads back as valid. The dates are all of 2024, which keeps
// comparable() from replacing them.
const std::string kSeededAccount =
    R"({"email":"r@example.test","password":"Replay-pass-1","firstName":"Rita",)"
    R"("credentialRequestsLeft":4,"vouchersLeft":2,)"
    R"("quota":{"balance":90,"absoluteBalance":120,"pending":5,"totalUsage":30},)"
    R"("vouchers":{"V-1":30,"V-OLD":{"minutes":10,"expired":true}},)"
    R"("bookings":[{"type":"JOB","bookingDate":"2024-03-01T10:00:00","text":"Job 1",)"
    R"("amount":-30}],)"
    R"("messages":[{"id":"m1","title":"Welcome","message":"Hello","date":"2024-05-01T14:30:00"},)"
    R"({"id":"m2","title":"News","message":"More","date":"2024-05-02T09:00:00"}],)"
    R"("models":[{"locale":"de_DE","language":"Deutsch"},)"
    R"({"locale":"fr_FR","language":"Français","modelCategory":"SECONDARY","enabled":false}],)"
    R"("defaultOptions":{"tsPattern":"#H:MM:SS#","pauseThresholdSeconds":3},)"
    R"("address":{"street1":"Weg 1","street2":"","zipCode":"12345","state":"",)"
    R"("country":"DE","city":"Berlin","organization":"Lab"},)"
    R"("agreements":[{"technicalId":"avv-1","dataNature":"Interviews","dataSubjects":"Adults"}],)"
    R"("agreementTemplate":"<p>Template</p>"})";

/// A fake-service process started with arguments, ended by its pid.
class FakeProcess {
public:
    // Returns once the child has written its port file or 20 seconds have passed, and throws in
    // neither case, so callers have to ask ready() before using url(). The folder must not hold a
    // ports.json yet, or the wait would end before the child is up.
    FakeProcess(const std::filesystem::path& folder, std::vector<std::string> extra) {
        portFile_ = folder / "ports.json";
        std::vector<std::string> args = {KA_FAKE_SERVICE_EXE, "--port-file", portFile_.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        // The loop takes references because argv points into the strings of args; a copy per round
        // would leave dangling pointers. For the same reason args must not change between here and
        // the spawn.
        for (auto& arg : args)
            argv.push_back(arg.data());
        // The argument array has to end with a null pointer, which is how the spawned program's
        // argument count is found.
        argv.push_back(nullptr);
        // posix_spawn reports failure by its return value and may leave the pid unspecified, so it
        // is set back to 0, the mark for "no child" that the other methods test.
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        // A steady clock keeps the limit right even if the system time is changed while waiting.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pid_ && !std::filesystem::exists(portFile_) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Asks the child to end and waits until it has, so no process outlives the test and no zombie
    // remains.
    ~FakeProcess() {
        // Without this return a failed spawn would call kill with pid 0, which signals the whole
        // process group, the test run included.
        if (!pid_)
            return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // A copy would hold the same pid, and both destructors would signal and wait for it.
    FakeProcess(const FakeProcess&) = delete;
    FakeProcess& operator=(const FakeProcess&) = delete;

    bool ready() const { return pid_ && std::filesystem::exists(portFile_); }
    // The listener is a key of the port file, such as kafake::kHttp, and jq prints its port.
    std::string url(const std::string& listener) const {
        auto result = runCommand("jq -r ." + listener + " " + shellQuote(portFile_.string()));
        // Cuts the newline jq prints: for "8080\n" the last other character is at index 3, so
        // erasing starts at 4. If there is nothing but newlines, npos + 1 wraps to 0 and the whole
        // text goes.
        result.output.erase(result.output.find_last_not_of('\n') + 1);
        return "http://127.0.0.1:" + result.output;
    }

private:
    std::filesystem::path portFile_;
    // Zero means that no child was started.
    pid_t pid_ = 0;
};

/// A body as two runs of the same exchange compare: ports and times the fake generated are
/// replaced, keys sorted by jq.
std::string comparable(const std::string& body, const std::filesystem::path& scratch) {
    // Links in the bodies carry the port of the process that answered, and the two processes
    // listen on different ones.
    std::string text =
        std::regex_replace(body, std::regex(R"(127\.0\.0\.1:[0-9]+)"), "127.0.0.1:PORT");
    // Seeded times are of 2024; later ones were made by the fake when it answered.
    text = std::regex_replace(
        text, std::regex(R"(20(2[5-9]|[3-9][0-9])-[0-9]{2}-[0-9]{2}T[0-9:]{8})"), "GENERATED-TIME");
    katest::writeFile(scratch, text);
    // A body that is not JSON makes jq fail, and the replaced text is then compared as it is.
    const auto sorted = runCommand("jq -S . " + shellQuote(scratch.string()));
    return sorted.status == 0 ? sorted.output : text;
}

// The password change is requested before the reads so that the account has a pending code, which
// brings a second password into the state.
TEST_F(FakeServiceControlTest, ControlReadsAllOfAnAccountButItsPasswords) {
    ASSERT_EQ(control("POST", "/control/accounts", ".ok", kSeededAccount), "true");
    ASSERT_EQ(get(absolute(fake_->href("myuser")), kReplayUser).status, 200);
    ASSERT_EQ(send("POST", absolute(jq("._links.credentials.href")), kReplayUser,
                   R"({"email":"","password":"Changed-pass-2"})")
                  .status,
              202);
    const std::string account = "/control/account?email=r@example.test";
    // Each pair is a jq filter and the text it must print. In jq the comma binds tighter than the
    // pipe, so the second filter prints two lines: 3, as the password change used one of the 4
    // seeded credential requests, and 2 for the untouched vouchers. The last filter counts keys
    // named exactly password or newPassword; newPasswordGiven does not match because the pattern
    // is anchored at both ends.
    const std::vector<std::pair<std::string, std::string>> reads = {
        {".firstName", "Rita"},
        {".credentialRequestsLeft, .vouchersLeft | tostring", "3\n2"},
        {".quota | [.balance, .absoluteBalance, .pending, .totalUsage] | map(tostring) | "
         "join(\",\")",
         "90,120,5,30"},
        {".vouchers | to_entries | map(\"\\(.key)=\\(.value.minutes)/\\(.value.expired)\") | "
         "join(\",\")",
         "V-1=30/false,V-OLD=10/true"},
        {".bookings | map(.text) | join(\",\")", "Job 1"},
        {".messages | map(.id) | join(\",\")", "m1,m2"},
        {".models | map(\"\\(.locale)/\\(.modelCategory)/\\(.enabled)\") | join(\",\")",
         "de_DE/PRIMARY/true,fr_FR/SECONDARY/false"},
        {".defaultOptions | \"\\(.tsPattern) \\(.pauseThresholdSeconds) \\(.tsPlacement)\"",
         "#H:MM:SS# 3 END_OF_PARAGRAPH"},
        {".address.city", "Berlin"},
        {".agreements | map(\"\\(.technicalId)/\\(.status)\") | join(\",\")", "avv-1/valid"},
        {".agreementTemplate", "<p>Template</p>"},
        {".pending | map(\"\\(.purpose)/\\(.newPasswordGiven)/\\(.code | length)\") | join(\",\")",
         "credentialChange/true/6"},
        // The passwords stay out of the read: the account's and the one the change would set.
        {"[paths | last | strings | select(test(\"^(password|newPassword)$\"))] | length | "
         "tostring",
         "0"},
    };
    for (const auto& [filter, expected] : reads) {
        SCOPED_TRACE(filter);
        EXPECT_EQ(control("GET", account, filter), expected);
        EXPECT_EQ(lastControlStatus_, 200);
    }
    // Searches the raw text as well, so the new password would be found under a key of any name.
    EXPECT_EQ(katest::readFile(lastBody_).find("Changed-pass-2"), std::string::npos);
    EXPECT_EQ(control("GET", "/control/account?email=none@example.test", ".error"),
              "no account none@example.test");
    EXPECT_EQ(lastControlStatus_, 404);
}

// The endpoint takes its path only from the command line, while kafake::saveState takes one from
// its caller; the fixture's fake was given none, which is why the first call is refused.
TEST_F(FakeServiceControlTest, StateIsSavedOnlyWhereTheCommandLineSaidAndLoadsBackWhole) {
    // Without --save-state the endpoint writes nowhere.
    EXPECT_EQ(control("POST", "/control/state/save", ".error"),
              "no state file was given (--save-state)");
    EXPECT_EQ(lastControlStatus_, 409);

    ASSERT_EQ(control("POST", "/control/accounts", ".ok", kSeededAccount), "true");
    // The application account is stored apart from the ordinary accounts, so it is set here to be
    // part of the comparison.
    ASSERT_EQ(control("POST", "/control/application-account", ".ok",
                      R"({"email":"app@example.test","password":"App-pass-1"})"),
              "true");
    ASSERT_EQ(get(absolute(fake_->href("myuser")), kReplayUser).status, 200);
    ASSERT_EQ(send("POST", absolute(jq("._links.credentials.href")), kReplayUser,
                   R"({"email":"","password":"Changed-pass-2"})")
                  .status,
              202);
    const auto file = dir_ / "saved.json";
    kafake::saveState(*fake_, file);
    // Keeps the state of the moment of saving, to compare the restored code with.
    const kafake::ServiceState saved = fake_->state();

    // A fresh fake started from the file has the same accounts, codes and application account.
    kafake::Options options;
    // The second fake gets a work folder of its own, made before it is constructed, so that the
    // two running fakes do not share files.
    options.workFolder = dir_ / "second";
    std::filesystem::create_directories(options.workFolder);
    kafake::FakeService second(options);
    kafake::loadState(second, file);
    // Comparing the whole JSON covers parts of the state that the checks below do not name.
    EXPECT_EQ(kafake::stateJson(second), kafake::stateJson(*fake_));
    const auto pending = second.pendingCodes("r@example.test");
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].code, saved.pending.at(0).code);
    // The saved state does hold the new password, unlike the control endpoint's read, because
    // confirming the code after a restart has to set it.
    EXPECT_EQ(pending[0].newPassword, "Changed-pass-2");
    EXPECT_EQ(second.account("r@example.test")->vouchers.at("V-OLD").expired, true);

    // A file of the wrong shape anywhere adds nothing, and the error names the file and entry.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {R"({"accounts":[],"pending":[{"email":"a@b","purpose":"lottery","code":"1"}]})",
         "unknown purpose of a pending code: lottery"},
        {R"({"accounts":[],"pending":{}})", "\"pending\" is not an array"},
        {R"({"accounts":[{"email":"n@example.test","password":"x",)"
         R"("agreements":[{"status":"maybe"}]}]})",
         "account 1: an agreement's status is valid or cancelled"},
        {R"({"accounts":[],"applicationAccount":{"email":"only@example.test"}})",
         "the application account needs"},
    };
    for (const auto& [text, message] : bad) {
        SCOPED_TRACE(text);
        const auto wrong = dir_ / "wrong.json";
        katest::writeFile(wrong, text);
        try {
            kafake::loadState(second, wrong);
            // Reached only when loadState did not throw. It records the failure without ending the
            // loop, so the other texts are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            const std::string what = error.what();
            // rfind with position 0 can match only at the start, so this checks a prefix without
            // searching the rest.
            EXPECT_EQ(what.rfind(wrong.string() + ": ", 0), 0u) << what;
            EXPECT_NE(what.find(message), std::string::npos) << what;
        }
    }
    // The third text describes this account correctly up to its agreement, so it would be here if
    // loading added entries before the whole file had been checked.
    EXPECT_FALSE(second.account("n@example.test"));
    // The first fake has not changed since the save, so it still serves as the expected state
    // after four refused loads.
    EXPECT_EQ(kafake::stateJson(second), kafake::stateJson(*fake_));
}

// A state saved from a fake that had served requests, loaded into a freshly started executable:
// the requests the first fake recorded after the save, sent again to the second, get the same
// statuses and bodies.
TEST_F(FakeServiceTest, ASavedStateAnswersARecordedSequenceTheSameInAFreshExecutable) {
    // Puts the shared account and the leaving one into the shape of a state file, so the first
    // fake is filled by the same loader as the fresh process.
    katest::writeFile(dir_ / "seed.json", "{\"accounts\":[" + kSeededAccount +
                                              R"(,{"email":"x@example.test","password":)"
                                              R"("Leaving-pass-1"}]})");
    kafake::loadState(*fake_, dir_ / "seed.json");
    // Codes waiting at the save: a password change and a cancellation.
    ASSERT_EQ(get(absolute(fake_->href("myuser")), kReplayUser).status, 200);
    // jq reads the latest answer, so the link has to be taken before the next request replaces it.
    // It is used again near the end of the sequence.
    const std::string credentials = absolute(jq("._links.credentials.href"));
    ASSERT_EQ(send("POST", credentials, kReplayUser, R"({"email":"","password":"Changed-pass-2"})")
                  .status,
              202);
    ASSERT_EQ(send("POST", absolute(fake_->href("cancellation")), kLeavingUser).status, 200);
    const auto stateFile = dir_ / "state.json";
    kafake::saveState(*fake_, stateFile);
    // Drops the requests that led to the saved state. Replaying them would ask for a second
    // password change and cancellation on top of the ones already waiting.
    fake_->clearRecorder();

    // The sequence: reads of every resource, and changes that depend on the saved state.
    const std::string passwordCode = fake_->lastCode("r@example.test", "credentialChange");
    const std::string cancelCode = fake_->lastCode("x@example.test", "cancellation");
    ASSERT_EQ(get(root(), kReplayUser).status, 200);
    ASSERT_EQ(get(absolute(fake_->href("myuser")), kReplayUser).status, 200);
    // All five links come from the user resource just read, and are kept because the requests
    // below replace that answer.
    const std::string quota = absolute(jq("._links.quota.href"));
    const std::string messages = absolute(jq("._links.messages.href"));
    const std::string bookings = absolute(jq("._links.bookings.href"));
    const std::string advs = absolute(jq("._links.advs.href"));
    const std::string addresses = absolute(jq("._links.addresses.href"));
    get(quota, kReplayUser);
    // The expired voucher must be refused and V-1 accepted; the quota reads on either side record
    // what the two attempts did to the balance.
    send("POST", absolute(fake_->href("voucher")), kReplayUser, R"({"chargeCode":"V-OLD"})");
    send("POST", absolute(fake_->href("voucher")), kReplayUser, R"({"chargeCode":"V-1"})");
    get(quota, kReplayUser);
    get(bookings + "?page=1&pageSize=10&sortField=bookingDate&sortOrder=DESC", kReplayUser);
    ASSERT_EQ(get(messages, kReplayUser).status, 200);
    // The link comes from the message list read just before, which is why that read is asserted.
    send("PUT", absolute(jq("._embedded.messages[0]._links.self.href")), kReplayUser,
         R"({"read":true})");
    get(messages, kReplayUser);
    get(addresses, kReplayUser);
    ASSERT_EQ(get(advs, kReplayUser).status, 200);
    send("POST", absolute(jq("._embedded.advs[0]._links.cancel.href")), kReplayUser);
    get(advs, kReplayUser);
    get(credentials, kReplayUser);
    // Confirming the code switches the passwords, so the next two reads of the root show the new
    // one accepted and the old one refused.
    send("POST", absolute(fake_->href("credentialsCode")), kReplayUser,
         R"({"securityCode":")" + passwordCode + R"(","expired":false,"length":6})");
    get(root(), "r@example.test:Changed-pass-2");
    get(root(), kReplayUser);
    // After this confirmation the leaving user's own credentials are refused.
    send("POST", absolute(fake_->href("cancellationCode")), kLeavingUser,
         R"({"securityCode":")" + cancelCode + R"(","expired":false,"length":6})");
    get(root(), kLeavingUser);
    const auto recorded = fake_->requests();
    // The sequence makes twenty calls; fewer records would mean that part of it is not replayed.
    ASSERT_GE(recorded.size(), 20u);

    // An empty folder ensures that the port file found there is the one the new process wrote.
    std::filesystem::create_directories(dir_ / "fresh");
    FakeProcess fresh(dir_.path() / "fresh", {"--state", stateFile.string()});
    ASSERT_TRUE(fresh.ready());
    const std::string base = fresh.url(kafake::kHttp);
    // Index 0 counts statuses below 400, index 1 the rest.
    int statuses[2] = {0, 0};
    for (const kafake::RecordedRequest& request : recorded) {
        SCOPED_TRACE(request.method + " " + request.target);
        std::string arguments = "-X " + request.method + " ";
        // Only headers that can shape the answer are copied; curl makes its own Host and
        // Content-Length for the new address. A header the first request lacked is left out here
        // as well.
        for (const char* name : {"Authorization", "Content-Type", "Accept", "Accept-Language"})
            if (const auto value = request.header(name))
                arguments += "-H " + shellQuote(std::string(name) + ": " + *value) + " ";
        // --data-binary sends the body byte for byte, and an empty body states its length of zero
        // explicitly.
        arguments += request.body.empty() ? "-H 'Content-Length: 0' "
                                          : "--data-binary " + shellQuote(request.body) + " ";
        const CurlResult again = curl(arguments + shellQuote(base + request.target));
        ASSERT_EQ(again.exit, 0) << again.errors;
        EXPECT_EQ(again.status, request.status);
        // Two scratch files are used, so after a mismatch the last pair of bodies can be looked at
        // side by side.
        EXPECT_EQ(comparable(again.body, dir_ / "again.json"),
                  comparable(request.responseBody, dir_ / "first.json"));
        ++statuses[again.status < 400 ? 0 : 1];
    }
    // The sequence had successes and refusals (the expired voucher, the old password, the
    // cancelled account).
    EXPECT_GE(statuses[0], 15);
    // Equal answers alone would also come from two processes that refuse everything, or nothing.
    // Three of the twenty calls are meant to be refused, and the other seventeen leave a margin
    // over the lower bound of 15.
    EXPECT_GE(statuses[1], 3);
}

} // namespace
