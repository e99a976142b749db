// Speed of the service REST client against the in-process HTTPS fake: 200 GETs of the service
// root, each on a new TLS connection as the client makes them (connect, handshake with full
// certificate verification, request, answer). The yardstick in the same run is curl making the
// same 200 requests against the same listener, one connection each ("Connection: close", no
// TLS session reuse).
#include "services/KaRestClient.h"

#include "FakeService.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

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

} // namespace
