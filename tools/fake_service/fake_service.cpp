// fake-service: the fake online service as a process, for GUI tests and manual sessions.
//
//   fake-service [--port-file FILE] [--seed demo] [--state FILE] [--save-state FILE]
//                [--second-http] [--port NAME=PORT]...
//
// Listens on 127.0.0.1 only (ephemeral ports unless --port fixes them; NAME is http, https,
// httpsWrongHost, httpsUntrusted, httpSecond or control), writes the ports and the test
// authority's certificate path to FILE as JSON, and runs until SIGTERM or SIGINT. --state adds
// the accounts of a saved state; POST /control/state/save writes the state to the --save-state
// file (only there). Everything else goes through the control endpoint.

#include "ControlEndpoint.h"
#include "FakeService.h"
#include "Json.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <string>

namespace {

int usage(const char* message) {
    std::fprintf(stderr,
                 "fake-service: %s\nusage: fake-service [--port-file FILE] [--seed demo] "
                 "[--state FILE] [--save-state FILE] [--second-http] [--port NAME=PORT]...\n",
                 message);
    return 2;
}

void writePortFile(const kafake::FakeService& service, const std::filesystem::path& file) {
    kafake::Json ports(json_object());
    for (const char* name : {kafake::kHttp, kafake::kHttps, kafake::kHttpsWrongHost,
                             kafake::kHttpsUntrusted, kafake::kHttpSecond, kafake::kControl})
        if (const unsigned short port = service.port(name))
            json_object_set_new(ports.get(), name, json_integer(port));
    kafake::setString(ports.get(), "authority", service.authorityFile().string());
    kafake::setString(ports.get(), "untrustedAuthority", service.untrustedAuthorityFile().string());
    // Written whole, then renamed: a reader never sees half a file.
    const std::filesystem::path partial = file.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << kafake::dumpJson(ports.get()) << "\n";
        if (!out)
            throw std::runtime_error("cannot write " + partial.string());
    }
    std::filesystem::rename(partial, file);
}

} // namespace

int main(int argc, char** argv) {
    kafake::Options options;
    options.control = true;
    std::filesystem::path portFile;
    bool demo = false;
    std::filesystem::path stateFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--port-file" && hasValue) {
            portFile = argv[++i];
        } else if (arg == "--seed" && hasValue) {
            if (std::strcmp(argv[++i], "demo") != 0)
                return usage("the only seed is \"demo\"");
            demo = true;
        } else if (arg == "--state" && hasValue) {
            stateFile = argv[++i];
        } else if (arg == "--save-state" && hasValue) {
            options.saveStateTo = argv[++i];
        } else if (arg == "--second-http") {
            options.secondHttp = true;
        } else if (arg == "--port" && hasValue) {
            const std::string value = argv[++i];
            const auto equals = value.find('=');
            if (equals == std::string::npos)
                return usage("--port takes NAME=PORT");
            try {
                const int port = std::stoi(value.substr(equals + 1));
                if (port <= 0 || port > 65535)
                    return usage("port out of range");
                options.ports[value.substr(0, equals)] = static_cast<unsigned short>(port);
            } catch (const std::exception&) {
                return usage("--port takes NAME=PORT");
            }
        } else {
            return usage(("unknown argument " + arg).c_str());
        }
    }

    // The signals are taken by sigwait below: block them before any thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        kafake::FakeService service(options);
        if (demo)
            service.seedDemo();
        if (!stateFile.empty())
            kafake::loadState(service, stateFile);
        if (!portFile.empty())
            writePortFile(service, portFile);
        int received = 0;
        sigwait(&signals, &received);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fake-service: %s\n", error.what());
        return 1;
    }
    return 0;
}
