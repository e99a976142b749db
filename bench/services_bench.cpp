// Speed of the service REST client against the in-process HTTPS fake: 200 GETs of the service
// root, each on a new TLS connection as the client makes them (connect, handshake with full
// certificate verification, request, answer). The yardstick in the same run is curl making the
// same 200 requests against the same listener, one connection each ("Connection: close", no
// TLS session reuse).
//
// The WebSocket client against the same fake: send latency (1,000 sends a millisecond apart
// while nothing comes back, each until the fake recorded its frame; yardstick: a bare POCO
// WebSocket sending the same frames from its own thread) and receive latency (the fake streams
// 1,000 frames of 200 bytes a millisecond apart, each until its MSG_RECEIVED slot ran on the
// event loop; yardstick: a python3-websockets client receiving the same stream). Counters:
// median and p99 in microseconds.
//
// The service client's login against the same HTTPS fake, from `login` to LOGGED_IN and the
// language models' event; yardstick: curl replaying the requests that login sent, one after
// another, each on a new connection. And the GUI thread's stall in `login` (which runs on the
// GUI thread) while the fake adds 200 ms to every answer: counter "stall_ms".
//
// An account page's load after login (quota, address and agreements read one after another)
// with the shared link cache, and with it switched off as the yardstick: wall time and the
// counter "requests" per load.
//
// The job record's CRC-32 over a file of 1 GiB made by the benchmark, against python3's
// zlib.crc32 over the same file in 1 MiB reads; and a login's import of 500 job files.
//
// A stop of a request in each phase against a server that holds it (see
// BM_RestClientStopInEachPhase), and a logout while five workers wait for the service (see
// BM_RynClientLogoutWithFiveBusy).
//
// The take-over of a finished job with a 3-hour result (see BM_RynClientTakeOver3Hours), the
// chunked upload of 100 MB and a poll of 500 jobs (see BM_RynClientUpload100MB).

#include "ServiceBenchSupport.h"

#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "files/CryptUtils.h"
#include "import/JsonImporter.h"
#include "import/TextImporter.h"
#include "services/Credentials.h"
#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/KaWebSocketClient.h"
#include "services/ryn/RynClient.h"
#include "services/ryn/RynJob.h"
#include "services/status/StatusManager.h"

#include "FakeService.h"
#include "common/hostile_server.h"
#include "common/test_paths.h"

#include <Poco/Base64Encoder.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/WebSocket.h>
#include <jansson.h>

#include <wx/app.h>
#include <wx/init.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include <csignal>
#include <ctime>
#include <iterator>
#include <optional>

#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int REQUESTS = 200;

/// One fake for the whole run, its authority trusted through SSL_CERT_FILE; its folder goes
/// with it.
struct Service {
    Service()
        : folder(std::filesystem::temp_directory_path() /
                 ("ka-services-bench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder);
        kafake::Options options;
        options.workFolder = folder;
        fake = std::make_unique<kafake::FakeService>(options);
        ::setenv("SSL_CERT_FILE", fake->authorityFile().c_str(), 1);
    }
    ~Service() {
        fake.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    std::unique_ptr<kafake::FakeService> fake;
};

kafake::FakeService& fake() {
    static Service service;
    return *service.fake;
}

void BM_RestClientRootGets(benchmark::State& state) {
    KaRestClient client(kafake::kApplicationEmail,
                        SecretValue(std::string_view(kafake::kApplicationPassword)), "1.0");
    client.initSession(fake().url(kafake::kHttps));
    for (auto _ : state) {
        for (int i = 0; i < REQUESTS; ++i)
            client.resourceGetUrl(RestResponse::ROOT_HREF);
    }
    fake().clearRecorder();
    state.SetItemsProcessed(state.iterations() * REQUESTS);
}
BENCHMARK(BM_RestClientRootGets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlRootGets(benchmark::State& state) {
    const std::string url = fake().url(kafake::kHttps) + RestResponse::ROOT_HREF;
    std::string command = "env -u http_proxy -u HTTP_PROXY -u https_proxy -u HTTPS_PROXY "
                          "-u all_proxy -u ALL_PROXY curl -s -f -o /dev/null --no-sessionid "
                          "-H 'Connection: close' --cacert '" +
                          fake().authorityFile().string() + "' -u '" + kafake::kApplicationEmail +
                          ":" + kafake::kApplicationPassword + "'";
    for (int i = 0; i < REQUESTS; ++i)
        command += " '" + url + "'";
    command += " > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    fake().clearRecorder();
    state.SetItemsProcessed(state.iterations() * REQUESTS);
}
BENCHMARK(BM_CurlRootGets)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int FRAMES = 1000;
const std::string kSocketUser = "bench@fake-service.test";
const std::string kSocketPassword = "Bench-pass-1";

void addSocketUser() {
    static const bool added = [] {
        kafake::Account account;
        account.email = kSocketUser;
        account.password = kSocketPassword;
        fake().addAccount(account);
        return true;
    }();
    (void)added;
}

/// The event loop the client's events need (this benchmark has no toolkit main).
void initialiseToolkit() {
    static wxInitializer toolkit;
    (void)toolkit;
}

const std::string kLoginUser = "login-bench@fake-service.test";
const std::string kLoginPassword = "login-Bench-Secret-1!";

/// One logged-in round of a service client of its own against the HTTPS fake: login, the
/// events up to the models', logout.
class LoginRound {
public:
    LoginRound() {
        static const bool added = [] {
            kafake::Account account;
            account.email = kLoginUser;
            account.password = kLoginPassword;
            account.messages = {{"m1", "Welcome", "Hello", "2024-05-01T14:30:00"}};
            fake().addAccount(account);
            // The status monitor's checks of the AI services are no part of a login.
            StatusManager::getInstance().setRawClientProvider({});
            return true;
        }();
        (void)added;
        client.addServer(fake().url(kafake::kHttps));
        connections +=
            client.connectRynEvent(RynEvent::LANGUAGE_MODELS_CHANGED, &LoginRound::onModels, this);
    }
    /// The time `login` kept the calling thread, in milliseconds; false when the login failed.
    bool run(double* stallMs = nullptr) {
        models = false;
        const auto start = std::chrono::steady_clock::now();
        client.login(Credentials(kLoginUser, SecretValue(kLoginPassword)));
        if (stallMs)
            *stallMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
        if (!client.isLoggedIn())
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!models && std::chrono::steady_clock::now() < deadline) {
            wxTheApp->ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        client.logout();
        wxTheApp->ProcessPendingEvents();
        return models;
    }

    /// Logs in and waits for the models' event, without the logout; false when it failed.
    bool loginOnly() {
        models = false;
        client.login(Credentials(kLoginUser, SecretValue(kLoginPassword)));
        if (!client.isLoggedIn())
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!models && std::chrono::steady_clock::now() < deadline) {
            wxTheApp->ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return models;
    }
    RynClient& rynClient() { return client; }

private:
    SlotResult onModels(RynEventSlotData) {
        models = true;
        return SlotResult::NEXT_SLOT;
    }

    AppCredentialsProvider provider;
    RynClient client{&provider};
    ScopedConnections connections;
    bool models = false;
};

void BM_RynClientLogin(benchmark::State& state) {
    initialiseToolkit();
    LoginRound round;
    for (auto _ : state) {
        if (!round.run()) {
            state.SkipWithError("the login failed");
            break;
        }
    }
    fake().clearRecorder();
}
BENCHMARK(BM_RynClientLogin)->Unit(benchmark::kMillisecond)->UseRealTime();

/// curl sending the recorded requests of one login, in order, each on a new connection.
void BM_CurlLoginReplay(benchmark::State& state) {
    initialiseToolkit();
    fake().clearRecorder();
    {
        LoginRound round;
        if (!round.run()) {
            state.SkipWithError("the login failed");
            return;
        }
    }
    const auto requests = fake().requests();
    fake().clearRecorder();
    const std::string base = fake().url(kafake::kHttps);
    std::string command = "env -u http_proxy -u HTTP_PROXY -u https_proxy -u HTTPS_PROXY "
                          "-u all_proxy -u ALL_PROXY curl -s -o /dev/null";
    bool first = true;
    for (const auto& request : requests) {
        if (request.route == "aiqueryStatus" || request.route == "aidialogStatus")
            continue;
        if (!first)
            command += " --next";
        first = false;
        command += " --no-sessionid -H 'Connection: close' -H 'Accept-Language: en' --cacert '" +
                   fake().authorityFile().string() + "' -u '" + kLoginUser + ":" + kLoginPassword +
                   "' -X " + request.method;
        if (!request.body.empty())
            command += " -H 'Content-Type: application/json' --data-raw '" + request.body + "'";
        command += " '" + base + request.target + "'";
    }
    command += " > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.counters["requests"] = static_cast<double>(requests.size());
    fake().clearRecorder();
}
BENCHMARK(BM_CurlLoginReplay)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The GUI thread's stall in `login` with 200 ms added to every answer.
void BM_RynClientLoginStall(benchmark::State& state) {
    initialiseToolkit();
    LoginRound round;
    kafake::FaultRule slow;
    slow.fault.delay = std::chrono::milliseconds(200);
    fake().addFault(slow);
    double stall = 0;
    for (auto _ : state) {
        if (!round.run(&stall)) {
            state.SkipWithError("the login failed");
            break;
        }
    }
    fake().clearFaults();
    fake().clearRecorder();
    state.counters["stall_ms"] = stall;
}
BENCHMARK(BM_RynClientLoginStall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

/// The value at a fraction of the sorted samples.
double percentile(std::vector<double> samples, double fraction) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
    return samples[at];
}

/// A logout while five workers of the login wait for answers the fake holds back 25 s: from
/// `logout` until it returned. Counters: median and the largest, in milliseconds.
void BM_RynClientLogoutWithFiveBusy(benchmark::State& state) {
    initialiseToolkit();
    LoginRound round;
    RynClient& client = round.rynClient();
    std::vector<double> took;
    for (auto _ : state) {
        state.PauseTiming();
        if (!round.loginOnly()) {
            state.SkipWithError("the login failed");
            break;
        }
        fake().clearRecorder();
        kafake::FaultRule slow;
        slow.route = "messages";
        slow.fault.delay = std::chrono::milliseconds(25000);
        fake().addFault(slow);
        for (int i = 0; i < 5; ++i)
            client.registerWorkerThread(std::thread([&client] { client.fetchPendingMessages(); }));
        const auto held = [] {
            int count = 0;
            for (const auto& request : fake().requests())
                if (request.route == "messages")
                    ++count;
            return count;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (held() < 5 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        client.logout();
        took.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        state.PauseTiming();
        fake().clearFaults();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    fake().clearRecorder();
    state.counters["median_ms"] = percentile(took, 0.5);
    state.counters["max_ms"] = percentile(took, 1.0);
}
BENCHMARK(BM_RynClientLogoutWithFiveBusy)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

/// A login on its worker against a user resource the fake holds back 25 s, cancelled once that
/// request is held: `startLogin`'s time on the calling thread, and from `cancelLogin` until the
/// login's worker ended. Counters: medians and the largest, in milliseconds.
void BM_RynClientCancelStalledLogin(benchmark::State& state) {
    initialiseToolkit();
    LoginRound round;
    RynClient& client = round.rynClient();
    std::vector<double> started;
    std::vector<double> cancelled;
    for (auto _ : state) {
        state.PauseTiming();
        if (client.isLoggedIn())
            client.logout();
        fake().clearRecorder();
        kafake::FaultRule silent;
        silent.route = "myuser";
        silent.fault.delay = std::chrono::milliseconds(25000);
        fake().addFault(silent);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        client.startLogin(Credentials(kLoginUser, SecretValue(kLoginPassword)));
        started.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        const auto held = [] {
            for (const auto& request : fake().requests())
                if (request.route == "myuser")
                    return true;
            return false;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!held() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        start = std::chrono::steady_clock::now();
        client.cancelLogin();
        while (client.isLoginRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        cancelled.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        state.PauseTiming();
        fake().clearFaults();
        client.logout();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    fake().clearRecorder();
    state.counters["start_median_ms"] = percentile(started, 0.5);
    state.counters["cancel_median_ms"] = percentile(cancelled, 0.5);
    state.counters["cancel_max_ms"] = percentile(cancelled, 1.0);
}
BENCHMARK(BM_RynClientCancelStalledLogin)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

/// An account operation as a task (a voucher's redeem) whose request the fake holds back 25 s,
/// cancelled once that request is held: `startTask`'s time on the calling thread, and from
/// `RynTask::cancel` until the task's body returned. Counters: medians and the largest, in
/// milliseconds.
void BM_RynTaskCancelHeldOperation(benchmark::State& state) {
    initialiseToolkit();
    LoginRound round;
    RynClient& client = round.rynClient();
    if (!client.isLoggedIn() && !round.loginOnly()) {
        state.SkipWithError("the login failed");
        return;
    }
    std::vector<double> started;
    std::vector<double> cancelled;
    for (auto _ : state) {
        state.PauseTiming();
        fake().clearRecorder();
        kafake::FaultRule silent;
        silent.route = "voucher";
        silent.fault.delay = std::chrono::milliseconds(25000);
        fake().addFault(silent);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        const std::shared_ptr<RynTask> task = client.startTask(
            "BM_RynTask",
            [&client](RynTask&) { client.getAccountOperations().tryRedeemVoucher("FREE-60"); }, {},
            true);
        started.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!task) {
            state.SkipWithError("the task did not start");
            return;
        }
        const auto held = [] {
            for (const auto& request : fake().requests())
                if (request.route == "voucher")
                    return true;
            return false;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!held() && !task->hasEnded() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (task->hasEnded()) {
            state.SkipWithError("the redeem was not held");
            return;
        }
        start = std::chrono::steady_clock::now();
        task->cancel();
        while (!task->hasEnded() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        cancelled.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        state.PauseTiming();
        while (!task->isFinished() && std::chrono::steady_clock::now() < deadline)
            wxTheApp->ProcessPendingEvents();
        task->release();
        fake().clearFaults();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    client.logout();
    wxTheApp->ProcessPendingEvents();
    fake().clearRecorder();
    state.counters["start_median_ms"] = percentile(started, 0.5);
    state.counters["cancel_median_ms"] = percentile(cancelled, 0.5);
    state.counters["cancel_max_ms"] = percentile(cancelled, 1.0);
}
BENCHMARK(BM_RynTaskCancelHeldOperation)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

/// A stop of a request from another thread in each phase against a server that never lets it
/// go on (argument: 0 connection, 1 TLS handshake, 2 answer head, 3 answer body): from
/// `requestStop` until the request returned. Counters: median and p99 in milliseconds.
void BM_RestClientStopInEachPhase(benchmark::State& state) {
    using katest::HostileServer;
    struct Phase {
        HostileServer::Behaviour behaviour;
        const char* scheme;
        bool visible;
    };
    static const Phase phases[] = {
        {HostileServer::Behaviour::NeverAccept, "http", false},
        {HostileServer::Behaviour::SilentAfterAccept, "https", true},
        {HostileServer::Behaviour::SilentAfterAccept, "http", true},
        {HostileServer::Behaviour::DripBody, "http", true},
    };
    const Phase& phase = phases[state.range(0)];
    std::vector<double> took;
    for (auto _ : state) {
        state.PauseTiming();
        HostileServer server(phase.behaviour);
        KaRestClient client(kafake::kApplicationEmail,
                            SecretValue(std::string_view(kafake::kApplicationPassword)), "1.0");
        client.initSession(server.url(phase.scheme));
        client.setMaxRetries(1);
        std::atomic<bool> returned{false};
        std::chrono::steady_clock::time_point stoppedAt;
        std::thread stopper([&] {
            const auto until = std::chrono::steady_clock::now() +
                               std::chrono::milliseconds(phase.visible ? 10000 : 50);
            while (!returned && std::chrono::steady_clock::now() < until &&
                   (!phase.visible || (phase.behaviour == HostileServer::Behaviour::DripBody
                                           ? server.requestsRead() == 0
                                           : server.accepted() == 0)))
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            stoppedAt = std::chrono::steady_clock::now();
            client.requestStop();
        });
        state.ResumeTiming();
        try {
            client.resourceGetUrl("/karecognition");
        } catch (const Poco::Exception&) {
        }
        const auto end = std::chrono::steady_clock::now();
        returned = true;
        stopper.join();
        took.push_back(std::chrono::duration<double, std::milli>(end - stoppedAt).count());
    }
    state.counters["median_ms"] = percentile(took, 0.5);
    state.counters["p99_ms"] = percentile(took, 0.99);
}
BENCHMARK(BM_RestClientStopInEachPhase)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(100);

const std::string kAccountUser = "account-bench@fake-service.test";
const std::string kAccountPassword = "account-Bench-Secret-2!";

/// An account page's load after login: the quota, the address and the agreements read one
/// after another, each by a REST client of its own as the refresh workers make them. Argument
/// 1: the clients share the service client's link cache; 0: each navigates from the root (the
/// yardstick). Counters: requests per load.
void BM_RynClientAccountPageLoad(benchmark::State& state) {
    initialiseToolkit();
    static const bool added = [] {
        kafake::Account account;
        account.email = kAccountUser;
        account.password = kAccountPassword;
        account.address = kafake::Address{"Weg 1", "", "12345", "", "DE", "Musterstadt", ""};
        account.agreements = {kafake::Agreement{"avv-1", "Interviews", "Participants"}};
        fake().addAccount(account);
        StatusManager::getInstance().setRawClientProvider({});
        return true;
    }();
    (void)added;
    AppCredentialsProvider provider;
    RynClient client{&provider};
    client.addServer(fake().url(kafake::kHttps));
    client.setSharedLinkCacheEnabled(state.range(0) == 1);
    client.login(Credentials(kAccountUser, SecretValue(kAccountPassword)));
    if (!client.isLoggedIn()) {
        state.SkipWithError("the login failed");
        return;
    }
    // The login's own refreshes end before the measured loads.
    client.joinWorkerThreads();
    client.reopenWorkerThreads();
    fake().clearRecorder();
    bool loaded = true;
    for (auto _ : state) {
        loaded = client.refreshQuota(client.createClient()) && loaded;
        client.refreshUserAddress(client.createClient());
        client.refreshAvvs(client.createClient());
        loaded = loaded && client.hasUserAddressLoaded() && client.hasAvvsLoaded();
    }
    const auto requests = fake().requests().size();
    client.logout();
    wxTheApp->ProcessPendingEvents();
    fake().clearRecorder();
    if (!loaded)
        state.SkipWithError("a read failed");
    state.counters["requests"] =
        static_cast<double>(requests) /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_RynClientAccountPageLoad)
    ->ArgName("sharedLinkCache")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// A file of 1 GiB (bytes of a simple pattern) for the checksum benchmarks, made once per run.
const std::filesystem::path& gigabyteFile() {
    static const std::filesystem::path path = [] {
        const std::filesystem::path made =
            std::filesystem::temp_directory_path() / ("ka-crc-bench-" + std::to_string(::getpid()));
        std::ofstream out(made, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 2654435761U) >> 13);
        for (int i = 0; i < 1024; ++i) {
            block[0] = static_cast<char>(i);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        return made;
    }();
    return path;
}

struct RemoveGigabyteFile {
    ~RemoveGigabyteFile() {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::temp_directory_path() /
                                    ("ka-crc-bench-" + std::to_string(::getpid())),
                                ignored);
    }
} removeGigabyteFile;

/// The job record's CRC-32 over 1 GiB in 1 MiB reads.
void BM_RynJobCalcCRC(benchmark::State& state) {
    const std::string path = gigabyteFile().string();
    std::uint32_t sum = 0;
    for (auto _ : state)
        sum = RynJob::calcCRC(path).checksum();
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(state.iterations() * (std::int64_t(1) << 30));
}
BENCHMARK(BM_RynJobCalcCRC)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

/// The yardstick: python3's zlib.crc32 over the same file in 1 MiB reads (the process's start
/// included, some 20 ms).
void BM_PythonZlibCrc32(benchmark::State& state) {
    const std::string command = "python3 -c 'import sys, zlib\n"
                                "crc = 0\n"
                                "with open(sys.argv[1], \"rb\") as f:\n"
                                "    while True:\n"
                                "        b = f.read(1 << 20)\n"
                                "        if not b: break\n"
                                "        crc = zlib.crc32(b, crc)\n"
                                "' '" +
                                gigabyteFile().string() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("python3 failed");
            break;
        }
    state.SetBytesProcessed(state.iterations() * (std::int64_t(1) << 30));
}
BENCHMARK(BM_PythonZlibCrc32)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

/// A login's import of 500 job files: one key derivation, then 500 decryptions.
void BM_RynClientImport500Jobs(benchmark::State& state) {
    initialiseToolkit();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ka-jobs-bench-" + std::to_string(::getpid()));
    const Credentials user("jobs-bench@fake-service.test", SecretValue(kAccountPassword));
    {
        AppCredentialsProvider provider;
        provider.setUserCredentials(user);
        RynClient writer{&provider};
        writer.setJobPath(folder);
        for (int i = 0; i < 500; ++i) {
            auto job = std::make_shared<RynJob>();
            job->setTechnicalId("job-" + std::to_string(i));
            job->setFilePath(L"/media/interview-" + std::to_wstring(i) + L".mp3");
            job->setKeys(CryptUtils::createRynKeyPair());
            writer.getJobStore().saveJob(job);
        }
    }
    std::size_t imported = 0;
    for (auto _ : state) {
        AppCredentialsProvider provider;
        provider.setUserCredentials(user);
        RynClient reader{&provider};
        reader.setJobPath(folder);
        reader.importJobs();
        imported = reader.getJobList().getJobs().size();
        state.PauseTiming();
        provider.clearUserCredentials();
        state.ResumeTiming();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (imported != 500)
        state.SkipWithError("not every job was imported");
    state.counters["jobs"] = static_cast<double>(imported);
}
BENCHMARK(BM_RynClientImport500Jobs)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string kRequest =
    R"({"llmId":1,"conversation":[{"originType":"USER","speaker":"A","content":"Hallo?"}]})";

/// Median and 99th percentile of latencies, in microseconds.
void report(benchmark::State& state, std::vector<double> latencies) {
    if (latencies.empty()) {
        state.SkipWithError("nothing measured");
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] =
        latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
}

double microsBetween(kafake::Clock::time_point from, kafake::Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

/// The fake answers each of the next `count` requests with nothing.
void silentScripts(int count) {
    for (int i = 0; i < count; ++i)
        fake().addStreamScript("aiQueryWebSocket", {});
}

/// Latency of each sent request: from its send call to the fake's record of its frame.
std::vector<double> sendLatencies(const std::vector<kafake::Clock::time_point>& sent) {
    std::vector<double> latencies;
    std::size_t next = 0;
    for (const auto& frame : fake().frames())
        if (frame.fromClient && frame.opcode == 1 && next < sent.size())
            latencies.push_back(microsBetween(sent[next++], frame.time));
    return latencies;
}

void BM_WebSocketClientSendLatency(benchmark::State& state) {
    initialiseToolkit();
    addSocketUser();
    std::vector<double> latencies;
    for (auto _ : state) {
        fake().clearRecorder();
        silentScripts(FRAMES);
        auto client = KaWebSocketClient::create(fake().url(kafake::kHttp), kSocketUser,
                                                SecretValue(kSocketPassword), "1.0");
        client->resourceGetUrl(RestResponse::ROOT_HREF);
        client->open("aiQueryWebSocket");
        std::vector<kafake::Clock::time_point> sent;
        for (int i = 0; i < FRAMES; ++i) {
            sent.push_back(kafake::Clock::now());
            client->send(kRequest);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (fake().streamRequests().size() < FRAMES &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        client->close();
        wxTheApp->ProcessPendingEvents();
        latencies = sendLatencies(sent);
    }
    fake().clearStreamScripts();
    report(state, latencies);
}
BENCHMARK(BM_WebSocketClientSendLatency)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

std::string basic(const std::string& user, const std::string& password) {
    std::ostringstream out;
    Poco::Base64Encoder encoder(out);
    encoder.rdbuf()->setLineLength(0);
    encoder << user << ":" << password;
    encoder.close();
    return "Basic " + out.str();
}

void BM_BarePocoWebSocketSendLatency(benchmark::State& state) {
    addSocketUser();
    std::vector<double> latencies;
    for (auto _ : state) {
        fake().clearRecorder();
        silentScripts(FRAMES);
        std::vector<kafake::Clock::time_point> sent;
        std::thread sender([&] {
            Poco::Net::HTTPClientSession session("127.0.0.1", fake().port(kafake::kHttp));
            Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET,
                                           fake().href("aiQueryWebSocket"),
                                           Poco::Net::HTTPMessage::HTTP_1_1);
            request.set("Authorization", basic(kSocketUser, kSocketPassword));
            Poco::Net::HTTPResponse response;
            Poco::Net::WebSocket socket(session, request, response);
            for (int i = 0; i < FRAMES; ++i) {
                sent.push_back(kafake::Clock::now());
                socket.sendFrame(kRequest.data(), static_cast<int>(kRequest.size()));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (fake().streamRequests().size() < FRAMES &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            socket.shutdown();
        });
        sender.join();
        latencies = sendLatencies(sent);
    }
    fake().clearStreamScripts();
    report(state, latencies);
}
BENCHMARK(BM_BarePocoWebSocketSendLatency)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

/// 1,000 frames of 200 bytes, a millisecond apart, answering the next request.
kafake::StreamScript streamOfFrames() {
    kafake::StreamScript script;
    for (int i = 0; i < FRAMES; ++i) {
        kafake::StreamStep step;
        std::string text = std::to_string(i) + ":";
        text.resize(200, 'x');
        step.text = text;
        step.delay = std::chrono::milliseconds(1);
        script.push_back(step);
    }
    return script;
}

/// The fake's send moment of each streamed frame, by its number.
std::vector<kafake::Clock::time_point> streamedTimes() {
    std::vector<kafake::Clock::time_point> times(FRAMES);
    for (const auto& frame : fake().frames())
        if (!frame.fromClient && frame.opcode == 1) {
            const int index = std::atoi(frame.payload.c_str());
            if (index >= 0 && index < FRAMES)
                times[static_cast<std::size_t>(index)] = frame.time;
        }
    return times;
}

struct StreamReader {
    SlotResult onReceived(KaWSEventData data) {
        const auto now = kafake::Clock::now();
        for (const std::string& message : data.sender->getReceivedMsgs())
            received.emplace_back(std::atoi(message.c_str()), now);
        return SlotResult::NEXT_SLOT;
    }
    std::vector<std::pair<int, kafake::Clock::time_point>> received;
};

void BM_WebSocketClientReceiveLatency(benchmark::State& state) {
    initialiseToolkit();
    addSocketUser();
    std::vector<double> latencies;
    for (auto _ : state) {
        fake().clearRecorder();
        fake().addStreamScript("aiQueryWebSocket", streamOfFrames());
        auto client = KaWebSocketClient::create(fake().url(kafake::kHttp), kSocketUser,
                                                SecretValue(kSocketPassword), "1.0");
        client->resourceGetUrl(RestResponse::ROOT_HREF);
        StreamReader reader;
        const ScopedHubConnection received =
            client->connect(KaWSEvent::MSG_RECEIVED, &StreamReader::onReceived, &reader);
        client->open("aiQueryWebSocket");
        client->send(kRequest);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (reader.received.size() < FRAMES && std::chrono::steady_clock::now() < deadline) {
            wxTheApp->ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        client->close();
        const auto sentAt = streamedTimes();
        latencies.clear();
        for (const auto& [index, at] : reader.received)
            if (index >= 0 && index < FRAMES)
                latencies.push_back(microsBetween(sentAt[static_cast<std::size_t>(index)], at));
    }
    fake().clearStreamScripts();
    report(state, latencies);
}
BENCHMARK(BM_WebSocketClientReceiveLatency)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_PythonClientReceiveLatency(benchmark::State& state) {
    addSocketUser();
    const std::string script = R"PY(
import asyncio, base64, sys, time, websockets
url, credentials, out = sys.argv[1:4]
async def run():
    auth = "Basic " + base64.b64encode(credentials.encode()).decode()
    async with websockets.connect(url, extra_headers={"Authorization": auth}) as socket:
        await socket.send(sys.stdin.readline().strip())
        with open(out, "w") as f:
            for _ in range(1000):
                message = await socket.recv()
                f.write("%s %.6f\n" % (message.split(":")[0], time.time()))
asyncio.run(run())
)PY";
    const auto folder = std::filesystem::temp_directory_path() /
                        ("ka-services-bench-py-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        std::ofstream(folder / "client.py") << script;
        std::ofstream(folder / "request.txt") << kRequest << "\n";
    }
    std::vector<double> latencies;
    for (auto _ : state) {
        fake().clearRecorder();
        fake().addStreamScript("aiQueryWebSocket", streamOfFrames());
        const std::string url = "ws://127.0.0.1:" + std::to_string(fake().port(kafake::kHttp)) +
                                fake().href("aiQueryWebSocket");
        const std::string command = "/usr/bin/python3 '" + (folder / "client.py").string() + "' '" +
                                    url + "' '" + kSocketUser + ":" + kSocketPassword + "' '" +
                                    (folder / "times.txt").string() + "' < '" +
                                    (folder / "request.txt").string() + "'";
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the python client failed");
            break;
        }
        const auto sentAt = streamedTimes();
        latencies.clear();
        std::ifstream times(folder / "times.txt");
        int index = 0;
        double seconds = 0;
        while (times >> index >> seconds)
            if (index >= 0 && index < FRAMES) {
                const auto at =
                    kafake::Clock::time_point(std::chrono::duration_cast<kafake::Clock::duration>(
                        std::chrono::duration<double>(seconds)));
                latencies.push_back(microsBetween(sentAt[static_cast<std::size_t>(index)], at));
            }
    }
    fake().clearStreamScripts();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    report(state, latencies);
}
BENCHMARK(BM_PythonClientReceiveLatency)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

// A stop of a request in each phase against a server that holds it (see
// BM_RestClientStopInEachPhase), and a logout while five workers wait for the service (see
// BM_RynClientLogoutWithFiveBusy).
//
// The take-over of a finished job with a 3-hour result: 30,000 words of two speakers changing
// every 40 to 80 words, a comma every 12 words, placement at the paragraph starts. From the
// take-over call (two GETs, the decryption, the new text with transcript, memo and media) to its
// return, then one undo; counters: take-over and undo seconds, the commands of the undo bundle,
// the same for 10,000 words (`ratio_10k`: its share of the 30,000-word time). Yardstick in the
// same run: the text importer importing the same words as plain text, each paragraph opened by
// its speaker's label, which it detects ("ratio": take-over / yardstick).
namespace takeover {

const std::string kUser = "takeover-bench@fake-service.test";
const std::string kPassword = "takeover-Bench-Secret-3!";

struct Result {
    std::string json;
    std::string plain;
};

Result makeResult(int words) {
    Result out;
    out.json.reserve(static_cast<std::size_t>(words) * 140);
    out.json = "{\"results\":[";
    unsigned seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    int speaker = 0;
    int left = 40 + static_cast<int>(next() % 41);
    double t = 0.0;
    bool first = true;
    out.plain = "Speaker A:";
    for (int i = 0; i < words; ++i) {
        if (left-- == 0) {
            speaker = 1 - speaker;
            left = 40 + static_cast<int>(next() % 41);
            out.plain += speaker ? "\nSpeaker B:" : "\nSpeaker A:";
        }
        const std::string word = "word" + std::to_string(i % 997);
        const std::string label = speaker ? "spk_1" : "spk_0";
        char times[64];
        std::snprintf(times, sizeof times, "\"start_time\":%.3f,\"end_time\":%.3f", t, t + 0.25);
        t += 0.36;
        out.json += std::string(first ? "" : ",") + "{\"type\":\"word\"," + times +
                    ",\"alternatives\":[{\"confidence\":0.93,\"content\":\"" + word +
                    "\",\"speaker\":\"" + label + "\"}]}";
        first = false;
        out.plain += " " + word;
        if (i % 12 == 11) {
            out.json += ",{\"type\":\"punctuation\",\"alternatives\":[{\"confidence\":1.0,"
                        "\"content\":\",\",\"speaker\":\"" +
                        label + "\"}]}";
            out.plain += ",";
        }
    }
    out.json += "]}";
    return out;
}

/// A logged-in client with one job at the fake, finished with the given result.
class FinishedJob {
public:
    explicit FinishedJob(const std::string& result) {
        static const bool added = [] {
            kafake::Account account;
            account.email = kUser;
            account.password = kPassword;
            fake().addAccount(account);
            StatusManager::getInstance().setRawClientProvider({});
            return true;
        }();
        (void)added;
        client.addServer(fake().url(kafake::kHttp));
        // Every round takes the same job over again.
        client.getTakeOver().setTakeOverAgainQuestion([](const std::string&) { return true; });
        client.login(Credentials(kUser, SecretValue(kPassword)));
        rest = client.doLogin(true, RequestContextType::USER_ACTION);
        if (!rest)
            return;
        job = benchsupport::createJobAtService(*rest, L"/media/three hours.wav");
        if (!job)
            return;
        client.getJobList().addJob(job);
        fake().setJobResult(job->getTechnicalId(), result);
        fake().setJobStatus(job->getTechnicalId(), "TRANSCRIPT_PROVIDED");
        client.getPolling().updateJobs(client.getJobList().getJobs());
    }
    ~FinishedJob() {
        client.logout();
        wxTheApp->ProcessPendingEvents();
    }
    bool ok() const { return job && job->getState() == RynJob::State::TRANSCRIPT_PROVIDED; }

    AppCredentialsProvider provider;
    RynClient client{&provider};
    std::shared_ptr<KaRestClient> rest;
    std::shared_ptr<RynJob> job;
};

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Round {
    double takeOver = 0;
    double undo = 0;
    std::size_t commands = 0;
    bool ok = false;
};

Round takeOverOnce(FinishedJob& finished) {
    Round round;
    const auto project = ProjectRegistry::create();
    Project::setActiveProject(project);
    const auto stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
    const auto start = std::chrono::steady_clock::now();
    round.ok =
        finished.client.getTakeOver().transferJobToDocumentRegistry(finished.job, finished.rest);
    round.takeOver = since(start);
    if (stack) {
        round.commands = stack->getUndoCount();
        const auto undoStart = std::chrono::steady_clock::now();
        stack->undo();
        round.undo = since(undoStart);
        round.ok = round.ok && stack->getUndoCount() == 0;
    }
    Project::setActiveProject(nullptr);
    ProjectRegistry::remove(project);
    wxTheApp->ProcessPendingEvents();
    return round;
}

double yardstickOnce(const std::string& plain) {
    const auto project = ProjectRegistry::create();
    Project::setActiveProject(project);
    const auto start = std::chrono::steady_clock::now();
    TextImporter importer(project);
    importer.doSkipTsReplacement();
    const bool ok = importer.importPlainText(u"three hours", TextImporter::decodePlainText(plain));
    const double t = since(start);
    Project::setActiveProject(nullptr);
    ProjectRegistry::remove(project);
    return ok ? t : -1.0;
}

/// The take-over's parts on their own: the decryption of the result, and the import into a
/// new text without the download.
void partsOnce(const FinishedJob& finished, const std::string& json, double& decrypt,
               double& import) {
    const std::string cipher = CryptUtils::encryptWithPubKey(json, finished.job->getPubKey());
    auto start = std::chrono::steady_clock::now();
    const std::string plain = CryptUtils::decryptWithPrivKey(cipher, finished.job->getPrivKey());
    decrypt += since(start);
    const auto project = ProjectRegistry::create();
    Project::setActiveProject(project);
    const auto text = DocumentRegistry::createText(u"t", kastr(), {0}, project);
    JsonImporter::Options options;
    options.placement = JsonImporter::Options::BEGIN_OF_PARAGRAPH;
    options.pauseType = JsonImporter::Options::NONE;
    start = std::chrono::steady_clock::now();
    JsonImporter::importToText(plain, text, options);
    import += since(start);
    Project::setActiveProject(nullptr);
    ProjectRegistry::remove(project);
}

} // namespace takeover

void BM_RynClientTakeOver3Hours(benchmark::State& state) {
    initialiseToolkit();
    static const bool wired = [] {
        CommandRegistry::installProjectHooks();
        return true;
    }();
    (void)wired;
    const takeover::Result large = takeover::makeResult(30000);
    const takeover::Result small = takeover::makeResult(10000);
    takeover::FinishedJob largeJob(large.json);
    takeover::FinishedJob smallJob(small.json);
    if (!largeJob.ok() || !smallJob.ok()) {
        state.SkipWithError("the jobs could not be made ready");
        return;
    }
    takeover::takeOverOnce(largeJob); // warm-up of the caches and allocators
    double takeOver = 0, undo = 0, takeOverSmall = 0, yardstick = 0, decrypt = 0, import = 0;
    std::size_t commands = 0;
    int n = 0;
    for (auto _ : state) {
        const auto round = takeover::takeOverOnce(largeJob);
        const auto roundSmall = takeover::takeOverOnce(smallJob);
        const double plain = takeover::yardstickOnce(large.plain);
        if (!round.ok || !roundSmall.ok || plain < 0) {
            state.SkipWithError("a take-over or the yardstick failed");
            break;
        }
        takeOver += round.takeOver;
        undo += round.undo;
        commands = round.commands;
        takeOverSmall += roundSmall.takeOver;
        yardstick += plain;
        takeover::partsOnce(largeJob, large.json, decrypt, import);
        ++n;
    }
    if (n > 0) {
        state.counters["takeover_s"] = takeOver / n;
        state.counters["undo_s"] = undo / n;
        state.counters["commands"] = static_cast<double>(commands);
        state.counters["takeover_10k_s"] = takeOverSmall / n;
        state.counters["ratio_10k"] = takeOverSmall / takeOver;
        state.counters["yardstick_s"] = yardstick / n;
        state.counters["ratio"] = takeOver / yardstick;
        state.counters["decrypt_s"] = decrypt / n;
        state.counters["import_s"] = import / n;
    }
}
BENCHMARK(BM_RynClientTakeOver3Hours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The chunked upload of a 100 MB file in 8 MiB chunks over HTTP (argument 0) and HTTPS (1),
// from the creation of the job to its finish, on the calling thread, against the fake running as
// its own process (started once, ended when the benchmark ends): the benchmark process's
// resident memory and CPU are then the client's alone. Counters: MB/s, the peak resident memory
// above the idle process in chunks, and the CPU seconds per 100 MB of the benchmark process (all
// its threads) and of the fake process. Yardstick: curl posting the same file to that fake's sink
// route over the same listener (its CPU counted the same way). And one poll of 500 listed jobs into
// their records, against curl fetching the same job list.
namespace uploads {

const std::string kUser = "upload-bench@fake-service.test";
const std::string kPassword = "upload-Bench-Secret-4!";
constexpr std::int64_t kFileSize = 100LL * 1000 * 1000;
constexpr std::int64_t kChunk = 8LL * 1024 * 1024;

/// The fake-service executable, started with a port file in its own folder, ended by its pid.
class FakeProcess {
public:
    FakeProcess()
        : folder_(std::filesystem::temp_directory_path() /
                  ("ka-upload-bench-fake-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder_);
        const std::filesystem::path portFile = folder_ / "ports.json";
        std::vector<std::string> args = {KA_FAKE_SERVICE_EXE, "--port-file", portFile.string()};
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = 0;
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(portFile) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        json_error_t error;
        json_t* ports = json_load_file(portFile.c_str(), 0, &error);
        if (!ports)
            return;
        http_ = static_cast<unsigned short>(json_integer_value(json_object_get(ports, "http")));
        https_ = static_cast<unsigned short>(json_integer_value(json_object_get(ports, "https")));
        control_ =
            static_cast<unsigned short>(json_integer_value(json_object_get(ports, "control")));
        if (const char* authority = json_string_value(json_object_get(ports, "authority")))
            authority_ = authority;
        json_decref(ports);
    }
    ~FakeProcess() {
        if (pid_) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    FakeProcess(const FakeProcess&) = delete;
    FakeProcess& operator=(const FakeProcess&) = delete;

    bool ready() const { return pid_ && control_ && http_ && https_ && !authority_.empty(); }
    std::string url(bool https) const {
        return std::string(https ? "https" : "http") +
               "://127.0.0.1:" + std::to_string(https ? https_ : http_);
    }
    const std::string& authorityFile() const { return authority_; }

    /// CPU seconds (user and system, all threads) the fake process used so far.
    double cpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string stat{std::istreambuf_iterator<char>(in), {}};
        // The fields after the command name, which is in parentheses and may hold blanks.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        double user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i == 14)
                user = std::atof(field.c_str());
            else if (i == 15)
                system = std::atof(field.c_str());
        return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

    /// One call of the control endpoint; the answer's body, or nothing when it failed.
    std::optional<std::string> control(const std::string& method, const std::string& path,
                                       const std::string& body = {}) const {
        try {
            Poco::Net::HTTPClientSession session("127.0.0.1", control_);
            Poco::Net::HTTPRequest request(method, path, Poco::Net::HTTPMessage::HTTP_1_1);
            request.setContentType("application/json");
            request.setContentLength(static_cast<std::streamsize>(body.size()));
            session.sendRequest(request) << body;
            Poco::Net::HTTPResponse response;
            std::istream& in = session.receiveResponse(response);
            std::string answer{std::istreambuf_iterator<char>(in), {}};
            if (response.getStatus() >= 300)
                return std::nullopt;
            return answer;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    /// The status of the newest job, empty when there is none.
    std::string lastJobStatus() const {
        const auto answer = control("GET", "/control/jobs");
        if (!answer)
            return {};
        json_t* jobs = json_loads(answer->c_str(), 0, nullptr);
        std::string status;
        if (json_is_array(jobs) && json_array_size(jobs) > 0)
            if (const char* value = json_string_value(
                    json_object_get(json_array_get(jobs, json_array_size(jobs) - 1), "status")))
                status = value;
        json_decref(jobs);
        return status;
    }

private:
    std::filesystem::path folder_;
    pid_t pid_ = 0;
    unsigned short http_ = 0, https_ = 0, control_ = 0;
    std::string authority_;
};

/// The fake process with the benchmark's account and the chunk size set; both fakes'
/// authorities trusted from then on.
FakeProcess& processFake() {
    static FakeProcess process;
    static const bool prepared = [] {
        if (!process.ready())
            return false;
        const std::filesystem::path bundle = process.authorityFile() + ".both.pem";
        {
            std::ifstream own(process.authorityFile(), std::ios::binary);
            std::ifstream inProcess(fake().authorityFile(), std::ios::binary);
            std::ofstream out(bundle, std::ios::binary);
            out << own.rdbuf() << "\n" << inProcess.rdbuf();
        }
        ::setenv("SSL_CERT_FILE", bundle.c_str(), 1);
        StatusManager::getInstance().setRawClientProvider({});
        return process
                   .control("POST", "/control/accounts",
                            "{\"email\":\"" + kUser + "\",\"password\":\"" + kPassword +
                                "\",\"quota\":{\"balance\":1000000}}")
                   .has_value() &&
               process
                   .control("POST", "/control/jobs/hooks",
                            "{\"chunkSize\":" + std::to_string(kChunk) + "}")
                   .has_value();
    }();
    (void)prepared;
    return process;
}

bool processFakeReady() {
    auto& process = processFake();
    return process.ready() && process.control("GET", "/control/ports").has_value();
}

const std::filesystem::path& mediaFile() {
    static const std::filesystem::path path = [] {
        const std::filesystem::path made = std::filesystem::temp_directory_path() /
                                           ("ka-upload-bench-" + std::to_string(::getpid()));
        std::ofstream out(made, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 2246822519U) >> 11);
        for (std::int64_t written = 0; written < kFileSize;) {
            const auto n = std::min<std::int64_t>(kFileSize - written,
                                                  static_cast<std::int64_t>(block.size()));
            block[0] = static_cast<char>(written >> 20);
            out.write(block.data(), static_cast<std::streamsize>(n));
            written += n;
        }
        return made;
    }();
    return path;
}

struct RemoveMediaFile {
    ~RemoveMediaFile() {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::temp_directory_path() /
                                    ("ka-upload-bench-" + std::to_string(::getpid())),
                                ignored);
    }
} removeMediaFile;

/// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

/// CPU seconds (user and system) of the ended children waited for so far.
double childrenCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// CPU seconds (user and system, all threads) of this process so far.
double processCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace uploads

void BM_RynClientUpload100MB(benchmark::State& state) {
    initialiseToolkit();
    if (!uploads::processFakeReady()) {
        state.SkipWithError("the fake-service process did not start");
        return;
    }
    auto& service = uploads::processFake();
    const bool https = state.range(0) == 1;
    const auto& path = uploads::mediaFile();
    const Crc32 crc = RynJob::calcCRC(path.string());
    AppCredentialsProvider provider;
    RynClient client{&provider};
    client.addServer(service.url(https));
    client.login(Credentials(uploads::kUser, SecretValue(uploads::kPassword)));
    const auto rest = client.doLogin(true, RequestContextType::USER_ACTION);
    if (!rest) {
        state.SkipWithError("the login failed");
        return;
    }
    double elapsed = 0, cpu = 0, fakeCpu = 0, peakChunks = 0;
    for (auto _ : state) {
        auto job = std::make_shared<RynJob>();
        job->setFilePath(path.wstring());
        job->setLang("de_DE");
        job->setMediaLengthSeconds(1);
        job->setFileSize(uploads::kFileSize);
        job->setChkSum(crc);
        job->setKeys(CryptUtils::createRynKeyPair());
        // Heap the earlier runs freed goes back first: else it would count as idle.
        ::malloc_trim(0);
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
        }
        const long idleKb = uploads::statusKb("VmRSS");
        const double cpuStart = uploads::processCpuSeconds();
        const double fakeCpuStart = service.cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        bool ok = true;
        try {
            client.getUploads().doUpload(job, rest);
        } catch (const std::exception&) {
            ok = false;
        }
        const double t =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double used = uploads::processCpuSeconds() - cpuStart;
        const double fakeUsed = service.cpuSeconds() - fakeCpuStart;
        const long peakKb = uploads::statusKb("VmHWM");
        ok = ok && service.lastJobStatus() == "JOB_UPLOAD_FINISHED";
        if (!ok) {
            state.SkipWithError("the upload did not finish");
            break;
        }
        try {
            client.getUploads().deleteJobFromKaRec(job, rest); // the fake holds each job's bytes
        } catch (const std::exception&) {
        }
        service.control("DELETE", "/control/requests"); // and its recorder every chunk
        elapsed += t;
        cpu += used;
        fakeCpu += fakeUsed;
        peakChunks = std::max(peakChunks, static_cast<double>(peakKb - idleKb) * 1024.0 /
                                              static_cast<double>(uploads::kChunk));
    }
    const auto n = static_cast<double>(state.iterations());
    if (elapsed > 0) {
        state.counters["MB_per_s"] = n * static_cast<double>(uploads::kFileSize) / 1e6 / elapsed;
        state.counters["peak_chunks"] = peakChunks;
        state.counters["cpu_s"] = cpu / n;
        state.counters["fake_cpu_s"] = fakeCpu / n;
    }
    client.logout();
    wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_RynClientUpload100MB)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_CurlUploadSink100MB(benchmark::State& state) {
    if (!uploads::processFakeReady()) {
        state.SkipWithError("the fake-service process did not start");
        return;
    }
    auto& service = uploads::processFake();
    const bool https = state.range(0) == 1;
    const auto links = service.control("GET", "/control/links");
    json_t* hrefs = links ? json_loads(links->c_str(), 0, nullptr) : nullptr;
    const char* sink = json_string_value(json_object_get(hrefs, "uploadSink"));
    const std::string href = sink ? sink : "";
    json_decref(hrefs);
    if (href.empty()) {
        state.SkipWithError("the fake names no sink");
        return;
    }
    std::string command = "env -u http_proxy -u HTTP_PROXY -u https_proxy -u HTTPS_PROXY "
                          "-u all_proxy -u ALL_PROXY curl -s -f -o /dev/null -u '" +
                          uploads::kUser + ":" + uploads::kPassword + "'";
    if (https)
        command += " --cacert '" + service.authorityFile() + "'";
    command += " -X POST -H 'Content-Type: application/octet-stream' --data-binary @'" +
               uploads::mediaFile().string() + "' '" + service.url(https) + href + "'";
    double elapsed = 0, cpu = 0, fakeCpu = 0;
    for (auto _ : state) {
        const double cpuStart = uploads::childrenCpuSeconds();
        const double fakeCpuStart = service.cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += uploads::childrenCpuSeconds() - cpuStart;
        fakeCpu += service.cpuSeconds() - fakeCpuStart;
        state.PauseTiming();
        service.control("DELETE", "/control/requests");
        state.ResumeTiming();
    }
    if (elapsed > 0) {
        state.counters["MB_per_s"] = static_cast<double>(state.iterations()) *
                                     static_cast<double>(uploads::kFileSize) / 1e6 / elapsed;
        state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
        state.counters["fake_cpu_s"] = fakeCpu / static_cast<double>(state.iterations());
    }
}
BENCHMARK(BM_CurlUploadSink100MB)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

namespace polls {

const std::string kUser = "poll-bench@fake-service.test";
const std::string kPassword = "poll-Bench-Secret-5!";

/// A logged-in client whose 500 records the fake lists.
class ListedJobs {
public:
    ListedJobs() {
        kafake::Account account;
        account.email = kUser;
        account.password = kPassword;
        account.quota.balance = 1000000;
        fake().addAccount(account);
        StatusManager::getInstance().setRawClientProvider({});
        client.addServer(fake().url(kafake::kHttp));
        client.login(Credentials(kUser, SecretValue(kPassword)));
        rest = client.doLogin(true, RequestContextType::USER_ACTION);
        if (!rest)
            return;
        const std::string key = CryptUtils::createRynKeyPair().pubKey;
        for (int i = 0; i < 500; ++i) {
            auto job = std::make_shared<RynJob>();
            const std::string body =
                "{\"fileSize\":1000,\"duration\":1,\"encryptionKey\":" + quoted(key) +
                ",\"checksum\":12345,\"locale\":\"de_DE\",\"options\":{\"tsPattern\":\"\","
                "\"tsPlacement\":\"NOWHERE\",\"pauseType\":\"NONE\",\"pauseThresholdSeconds\":0}}";
            if (!rest->resourcePost(hal::path::myuser(), hal::rel::jobs, body))
                return;
            job->setTechnicalId(rest->getStringValue("technicalId"));
            client.getJobList().addJob(job);
        }
        fake().clearRecorder();
        ok = true;
    }
    ~ListedJobs() {
        client.logout();
        wxTheApp->ProcessPendingEvents();
    }
    static std::string quoted(const std::string& text) {
        json_t* value = json_string(text.c_str());
        char* dumped = json_dumps(value, JSON_ENCODE_ANY);
        std::string out(dumped);
        free(dumped);
        json_decref(value);
        return out;
    }

    AppCredentialsProvider provider;
    RynClient client{&provider};
    std::shared_ptr<KaRestClient> rest;
    bool ok = false;
};

ListedJobs& listed() {
    static ListedJobs jobs;
    return jobs;
}

} // namespace polls

void BM_RynClientPollTick500Jobs(benchmark::State& state) {
    initialiseToolkit();
    auto& jobs = polls::listed();
    if (!jobs.ok) {
        state.SkipWithError("the jobs could not be made");
        return;
    }
    const auto records = jobs.client.getJobList().getJobs();
    for (auto _ : state) {
        jobs.client.getPolling().updateJobs(records, jobs.rest);
        state.PauseTiming();
        fake().clearRecorder();
        state.ResumeTiming();
    }
    state.counters["jobs"] = static_cast<double>(records.size());
}
BENCHMARK(BM_RynClientPollTick500Jobs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlJobList500(benchmark::State& state) {
    auto& jobs = polls::listed();
    if (!jobs.ok) {
        state.SkipWithError("the jobs could not be made");
        return;
    }
    const std::string command = "env -u http_proxy -u HTTP_PROXY -u https_proxy -u HTTPS_PROXY "
                                "-u all_proxy -u ALL_PROXY curl -s -f -o /dev/null -u '" +
                                polls::kUser + ":" + polls::kPassword + "' '" +
                                fake().url(kafake::kHttp) + fake().href("jobs") + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    fake().clearRecorder();
}
BENCHMARK(BM_CurlJobList500)->Unit(benchmark::kMillisecond)->UseRealTime();
