// Speed of the AI assistant.
//
// Markdown styling of a finished answer: a 20,000-word answer with 2,000 asterisk runs, and
// 20,000 alternating "*a" (where a backward search for openers would be quadratic). Yardstick in
// the same run: the same inputs with a tenth of the runs (BM_Markdown*/200 and */2000).
//
// The delay a user sees while an answer streams: the in-process fake online service sends 5,000
// pieces of 20 characters, a millisecond apart, into a text that starts with 100,000
// characters; for each piece, the time from the fake sending it to the piece standing in the
// document with its locks renewed (the slot after the handler's). Yardstick in the same run:
// the same 5,000 pieces appended to the same document by plain insert commands, without
// handler, locks or events. Counters: median and p99 in microseconds of the first and the last
// 1,000 pieces. The floor of that delay, also in the same run: the same pieces, a millisecond
// apart, over a bare loopback TCP connection to a thread blocked in its receive (what the
// system alone takes to carry a piece to the receiving thread, before any WebSocket framing,
// hand-over to the GUI thread or handler).
//
// The content remover with the three status texts over a 50,000-word dialog text (what every
// showing of a dialog costs); yardstick in the same run: one Document::find of one of the texts
// over the same document.
//
// One piece of an answer streamed into an impulse while the project's undo history holds the
// user's typing of 10,000 words in another text (each a step whose positions follow the
// answer's writes when they concern its document); yardstick in the same run: the same pieces
// with an empty history (BM_AnswerPieceOverHistory/0).
//
// The request of the third model of a dialog whose text holds 50,000 words in 400 turns
// (alternately the user's and a model's): the conversation read from the speaker ranges, then
// its JSON text (it runs on the GUI thread before every request of a sequence). Yardstick in
// the same run: Document::getPlainContent of the same text plus one Converter::json2str of an
// array of 400 contributions of the same size.
#include "commands/Command.h"
#include "commands/CommandChain.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "commands/PersonCommand.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "prefs/FeatureController.h"
#include "services/Credentials.h"
#include "services/KaError.h"
#include "services/KaServerConfigurationManager.h"
#include "services/KaWebSocketClient.h"
#include "services/ServerConfiguration.h"
#include "services/ai/AIDialogClient.h"
#include "services/ai/AIStreamingClient.h"
#include "services/ai/AIStreamingSupport.h"
#include "services/ai/ContentRemover.h"
#include "services/ai/DefaultStreamMessageHandler.h"
#include "services/ai/MarkdownStyleProcessor.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include "FakeService.h"

#include <wx/app.h>
#include <wx/init.h>

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <benchmark/benchmark.h>
#include <jansson.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::vector<std::string> kWords = {"the", "answer", "holds", "several", "words",
                                         "and", "some",   "more",  "text",    "here"};

std::shared_ptr<Document> listedText(const std::shared_ptr<Project>& project,
                                     const kastr& content) {
    auto text =
        DocumentRegistry::createText(u"T", content, Document::computeParaStarts(content), project);
    DocumentRegistry::insert(text, -1, project, false);
    return text;
}

kastr wide(const std::string& text) {
    return kastr(text.begin(), text.end());
}

/// `words` words, every `every`-th of them between single asterisks (two runs each).
std::string answerWithRuns(int words, int runs) {
    const int every = std::max(1, words / (runs / 2));
    std::string out;
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            out += i % 12 == 0 ? "\n" : " ";
        const std::string& word = kWords[static_cast<size_t>(i) % kWords.size()];
        out += i % every == every / 2 ? "*" + word + "*" : word;
    }
    return out;
}

void markdownOn(benchmark::State& state, const std::string& input) {
    auto project = ProjectRegistry::create();
    for (auto _ : state) {
        state.PauseTiming();
        auto text = listedText(project, wide(input));
        state.ResumeTiming();
        MarkdownStyleProcessor().process(text, 0);
        benchmark::DoNotOptimize(text->getContentLength());
    }
    ProjectRegistry::remove(project);
}

void BM_MarkdownAnswer(benchmark::State& state) {
    markdownOn(state, answerWithRuns(20000, static_cast<int>(state.range(0))));
}
BENCHMARK(BM_MarkdownAnswer)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_MarkdownAlternating(benchmark::State& state) {
    std::string input;
    for (int i = 0; i < state.range(0); ++i)
        input += "*a";
    markdownOn(state, input);
}
BENCHMARK(BM_MarkdownAlternating)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Content remover ---------------------------------------------------------------------------

/// A dialog text of 50,000 words in paragraphs of 40, without status messages (what a dialog
/// that is shown again usually holds).
kastr dialogText() {
    kastr text;
    for (int i = 0; i < 50000; ++i) {
        if (i > 0)
            text += i % 40 == 0 ? u"\u2029" : u" ";
        text += wide(kWords[static_cast<size_t>(i) % kWords.size()]);
    }
    return text;
}

void BM_AnswerPieceOverHistory(benchmark::State& state) {
    auto project = ProjectRegistry::create();
    Project::setActiveProject(project);
    auto transcript = listedText(project, u"");
    for (int i = 0; i < state.range(0); ++i)
        Command::execute(DocumentCommand::createInsertTextCommand(
            transcript, transcript->getContentLength(), u"word ", {}));
    auto impulse = listedText(project, u"Q");
    DefaultStreamMessageHandler handler;
    handler.prepareResponse(impulse, nullptr);
    handler.handleRawMessage(impulse, R"({"responseCode":"BEGIN_OF_STREAM"})");
    for (auto _ : state)
        handler.handleRawMessage(impulse, "some more words ");
    benchmark::DoNotOptimize(impulse->getContentLength());
    handler.forceCleanup(impulse);
    Project::setActiveProject(nullptr);
    ProjectRegistry::remove(project);
}
BENCHMARK(BM_AnswerPieceOverHistory)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ContentRemoverStatusTexts(benchmark::State& state) {
    auto project = ProjectRegistry::create();
    auto text = listedText(project, dialogText());
    const ContentRemover remover(
        {u"[Processing response...]", u"[Thinking...]", u"[Waiting for response...]"}, true, true);
    for (auto _ : state)
        remover.cleanup(text);
    ProjectRegistry::remove(project);
}
BENCHMARK(BM_ContentRemoverStatusTexts)->Unit(benchmark::kMillisecond);

void BM_ContentRemoverYardstickFind(benchmark::State& state) {
    auto project = ProjectRegistry::create();
    auto text = listedText(project, dialogText());
    for (auto _ : state)
        benchmark::DoNotOptimize(text->find(u"[Thinking...]", 0).size());
    ProjectRegistry::remove(project);
}
BENCHMARK(BM_ContentRemoverYardstickFind)->Unit(benchmark::kMillisecond);

// Dialog request ------------------------------------------------------------------------------

constexpr int kTurns = 400;
constexpr int kWordsPerTurn = 125;

/// A dialog whose text holds the turns: each a speaker marker of the user ("Ann") or of one of
/// two models (with their AI ranges), then its words and a paragraph break.
struct DialogFixture {
    DialogFixture() {
        project = ProjectRegistry::create();
        dialog = AIDialogRegistry::create(u"Dialog", project, -1, false);
        dialog->setSpeakerName(u"Ann");
        std::shared_ptr<Document> text = dialog->getDialogText();
        const std::vector<kastr> speakers = {u"Ann", u"Alpha", u"Beta"};
        std::vector<std::shared_ptr<Person>> persons;
        for (const auto& name : speakers) {
            Command::fireAndForget(PersonCommand::createNewPersonCommand(name, text));
            persons.push_back(PersonRegistry::getRecent(project));
        }
        const auto alpha = std::make_shared<LLM>(LLM{1, "Alpha", "a", "1", "0.70"});
        const auto beta = std::make_shared<LLM>(LLM{2, "Beta", "b", "1", "0.70"});
        int word = 0;
        for (int turn = 0; turn < kTurns; ++turn) {
            // As the clients write a turn: the marker, its person, then the words.
            const int start = text->getContentLength();
            Command::fireAndForget(
                DocumentCommand::createInsertPlainTextCommand(text, start, PERSON_STRING, {}));
            const auto& person = persons[static_cast<size_t>(turn % 3)];
            CommandChain chain(project, -1);
            PassageCommand::chainInsertPersonRange(chain, person, text, Range(start, 1),
                                                   MergeIntent{1, 1});
            chain.fire();
            kastr content;
            for (int i = 0; i < kWordsPerTurn; ++i, ++word) {
                if (i > 0)
                    content += u" ";
                content += wide(kWords[static_cast<size_t>(word) % kWords.size()]);
            }
            content += u"\u2029";
            Command::fireAndForget(DocumentCommand::createInsertPlainTextCommand(
                text, text->getContentLength(), content, {}));
            if (turn % 3 != 0) {
                auto info = MetaInfoRegistry::createAndInsertAIMetaInfo(
                    turn % 3 == 1 ? alpha : beta, project);
                PassageCommand::fireNewMetaInfoRange(
                    info, text, Range(start + 1, text->getContentLength() - start - 1),
                    MergeIntent{1, 1});
            }
            contents.push_back(content);
        }
        third = std::make_shared<LLM>(LLM{3, "Gamma", "c", "1", "0.70"});
        dialog->setDlgId("dlg-1");
    }
    ~DialogFixture() { ProjectRegistry::remove(project); }

    std::shared_ptr<Project> project;
    std::shared_ptr<AIDialog> dialog;
    std::shared_ptr<LLM> third;
    std::vector<kastr> contents;
};

void BM_DialogRequestOfTheThirdModel(benchmark::State& state) {
    DialogFixture fixture;
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string request =
            AIDialogClient::buildRequest(*fixture.dialog, *fixture.third, {});
        size = request.size();
        benchmark::DoNotOptimize(request.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_DialogRequestOfTheThirdModel)->Unit(benchmark::kMillisecond);

void BM_DialogRequestYardstick(benchmark::State& state) {
    DialogFixture fixture;
    json_t* array = json_array();
    for (std::size_t i = 0; i < fixture.contents.size(); ++i) {
        json_t* item = json_object();
        json_object_set_new(item, "originType", json_string(i % 3 == 0 ? "USER" : "LLM"));
        json_object_set_new(item, "speaker", json_string(i % 3 == 0 ? "Ann" : "Alpha"));
        json_object_set_new(item, "content",
                            json_string(Converter::kastr2str(fixture.contents[i]).c_str()));
        json_array_append_new(array, item);
    }
    std::size_t size = 0;
    for (auto _ : state) {
        const kastr plain = fixture.dialog->getDialogText()->getPlainContent();
        const std::string json = Converter::json2str(array);
        size = json.size();
        benchmark::DoNotOptimize(plain.data());
        benchmark::DoNotOptimize(json.data());
    }
    json_decref(array);
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_DialogRequestYardstick)->Unit(benchmark::kMillisecond);

// Streaming -----------------------------------------------------------------------------------

constexpr int kPieces = 5000;
const std::string kUser = "ai-bench@fake-service.test";
const std::string kPassword = "ai-Bench-Secret-1!";

kastr startingText() {
    kastr text;
    while (text.size() < 100000)
        text += u"An earlier turn of the dialog with a few words in it.\u2029";
    text.resize(100000);
    return text;
}

std::string piece(int i) {
    std::string text = "piece" + std::to_string(i) + " ";
    text.resize(20, 'x');
    text.back() = ' ';
    return text;
}

/// Median and p99 of the first and the last 1,000 values, in microseconds.
void report(benchmark::State& state, const std::vector<double>& micros) {
    const auto stats = [&](std::vector<double> part, const std::string& name) {
        std::sort(part.begin(), part.end());
        state.counters[name + "_median_us"] = part[part.size() / 2];
        state.counters[name + "_p99_us"] = part[part.size() * 99 / 100];
    };
    stats({micros.begin(), micros.begin() + 1000}, "first");
    stats({micros.end() - 1000, micros.end()}, "last");
}

class Credentials1 : public CredentialsProvider {
public:
    void setClientCredentials(const Credentials&) override {}
    void setUserCredentials(const Credentials&) override {}
    void clearUserCredentials() override {}
    Credentials getClientCredentials() const override {
        return Credentials(kafake::kApplicationEmail,
                           SecretValue(std::string(kafake::kApplicationPassword)));
    }
    std::optional<Credentials> getUserCredentials() const override {
        return Credentials(kUser, SecretValue(kPassword));
    }
};

class BenchSupport : public AIStreamingSupport {
public:
    using AIStreamingSupport::AIStreamingSupport;
    int ended = 0;
    int errors = 0;

protected:
    void doRequestCancelled(const std::shared_ptr<Document>&) override {}
    void doOnEndResponse(const AIEventData&) override { ++ended; }
    void onStreamingError(const AIEventData& data) override {
        ++errors;
        if (data.error)
            error = data.error->toString();
    }

public:
    kastr error;
};

/// Stamps every received message after the support's slot has handled it.
struct Stamps {
    SlotResult on(AIStreamingClientEventData) {
        times.push_back(std::chrono::system_clock::now());
        return SlotResult::NEXT_SLOT;
    }
    std::vector<std::chrono::system_clock::time_point> times;
};

void BM_StreamedPieceDelay(benchmark::State& state) {
    static wxInitializer toolkit;
    const auto folder = std::filesystem::temp_directory_path() / "ka-ai-bench";
    std::filesystem::create_directories(folder);
    for (auto _ : state) {
        kafake::Options options;
        options.workFolder = folder;
        kafake::FakeService fake(options);
        kafake::Account account;
        account.email = kUser;
        account.password = kPassword;
        fake.addAccount(account);
        AI::getInstance().getServerConfig().clearServers();
        AI::getInstance().getServerConfig().addServer(fake.url(kafake::kHttp));
        Credentials1 credentials;
        ServerConfiguration servers;
        servers.addServer(fake.url(kafake::kHttp));
        FeatureController features;
        KaServerConfigurationManager configuration(servers, credentials, features);
        AIStreamingClient client(&credentials, [] {});
        BenchSupport support(nullptr, &client, &configuration);
        Stamps stamps;
        const ScopedHubConnection stamped =
            client.connect(AIStreamingClientEvent::RAW_MESSAGE_RECEIVED, &Stamps::on, &stamps);

        kafake::StreamScript script;
        kafake::StreamStep begin;
        begin.text = R"({"responseCode":"BEGIN_OF_STREAM","llmId":1})";
        script.push_back(begin);
        for (int i = 0; i < kPieces; ++i) {
            kafake::StreamStep step;
            step.text = piece(i);
            step.delay = std::chrono::milliseconds(1);
            script.push_back(step);
        }
        kafake::StreamStep end;
        end.text = R"({"responseCode":"END_OF_STREAM"})";
        script.push_back(end);
        fake.addStreamScript("aiQueryWebSocket", script);

        auto project = ProjectRegistry::create();
        Project::setActiveProject(project);
        auto text = listedText(project, startingText());
        support.getHandler().prepareResponse(text, nullptr);
        client.send(text,
                    R"({"llmId":1,"conversation":[{"originType":"USER","speaker":"Ann",)"
                    R"("content":"Go on"}]})",
                    [](const std::shared_ptr<KaWebSocketClient>& socket) {
                        socket->open("aiQueryWebSocket");
                    });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (support.ended == 0 && support.errors == 0 &&
               std::chrono::steady_clock::now() < deadline)
            wxTheApp->ProcessPendingEvents();

        std::vector<std::chrono::system_clock::time_point> sent;
        for (const auto& frame : fake.frames())
            if (!frame.fromClient && frame.opcode == 1)
                sent.push_back(frame.time);
        if (support.errors != 0 || sent.size() != stamps.times.size() ||
            sent.size() != static_cast<size_t>(kPieces) + 2) {
            const std::string why = "the stream did not arrive whole: errors " +
                                    std::to_string(support.errors) + ", sent " +
                                    std::to_string(sent.size()) + ", received " +
                                    std::to_string(stamps.times.size()) + ", " +
                                    std::string(support.error.begin(), support.error.end());
            state.SkipWithError(why.c_str());
            break;
        }
        std::vector<double> micros;
        for (int i = 1; i <= kPieces; ++i)
            micros.push_back(
                std::chrono::duration<double, std::micro>(stamps.times[static_cast<size_t>(i)] -
                                                          sent[static_cast<size_t>(i)])
                    .count());
        report(state, micros);
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
}
BENCHMARK(BM_StreamedPieceDelay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PlainInsertYardstick(benchmark::State& state) {
    for (auto _ : state) {
        auto project = ProjectRegistry::create();
        auto text = listedText(project, startingText());
        std::vector<double> micros;
        for (int i = 0; i < kPieces; ++i) {
            const auto before = std::chrono::steady_clock::now();
            Command::fireAndForget(DocumentCommand::createInsertPlainTextCommand(
                text, text->getContentLength(), wide(piece(i)), {}));
            micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before)
                    .count());
        }
        report(state, micros);
        ProjectRegistry::remove(project);
    }
}
BENCHMARK(BM_PlainInsertYardstick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_LoopbackTripFloor(benchmark::State& state) {
    for (auto _ : state) {
        Poco::Net::ServerSocket server(Poco::Net::SocketAddress("127.0.0.1", 0));
        Poco::Net::StreamSocket receiving(server.address());
        Poco::Net::StreamSocket sending = server.acceptConnection();
        sending.setNoDelay(true);
        receiving.setReceiveTimeout(Poco::Timespan(1, 0));
        std::vector<std::chrono::system_clock::time_point> sent(kPieces);
        std::vector<std::chrono::system_clock::time_point> received(kPieces);
        int whole = 0;
        std::thread receiver([&] {
            char buffer[64];
            try {
                for (int i = 0; i < kPieces; ++i) {
                    int got = 0;
                    while (got < 20) {
                        const int n = receiving.receiveBytes(buffer + got, 20 - got);
                        if (n <= 0)
                            return;
                        got += n;
                    }
                    received[static_cast<size_t>(i)] = std::chrono::system_clock::now();
                    whole = i + 1;
                }
            } catch (const Poco::Exception&) {
            }
        });
        for (int i = 0; i < kPieces; ++i) {
            const std::string text = piece(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sent[static_cast<size_t>(i)] = std::chrono::system_clock::now();
            sending.sendBytes(text.data(), static_cast<int>(text.size()));
        }
        receiver.join();
        if (whole != kPieces) {
            state.SkipWithError("the loopback connection did not carry every piece");
            break;
        }
        std::vector<double> micros;
        for (size_t i = 0; i < static_cast<size_t>(kPieces); ++i)
            micros.push_back(
                std::chrono::duration<double, std::micro>(received[i] - sent[i]).count());
        report(state, micros);
    }
}
BENCHMARK(BM_LoopbackTripFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
