// The transcription job record and its options: the persistent JSON form, the record of a
// media file (length, size, checksum, key pair) and the signalling setters.

#include "services/ryn/RynJob.h"

#include "files/CryptUtils.h"
#include "media/MPVPlayer.h"
#include "utils/Converter.h"

#include "TestMedia.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

/// Runs a shell command and returns its standard output.
std::string output(const std::string& command) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    // A pipe that can't be opened yields an empty text, and the exit status is not reported
    // either, so a failed command shows up only as text that does not match. Error output is
    // captured only when the command itself redirects it, as the openssl call below does with
    // 2>&1.
    if (pipe == nullptr)
        return text;
    char buffer[4096];
    std::size_t got = 0;
    // Appends exactly the bytes read, so a short last read adds nothing stale from the buffer and
    // zero bytes are kept.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    ::pclose(pipe);
    return text;
}

// Replaces what the path held before. Binary mode keeps every byte as given, and the stream is
// flushed and closed when it goes out of scope, so the file can be read as soon as the call
// returns.
void rynJobWriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

/// The keys of an object in their order.
std::vector<std::string> keysOf(const std::string& json) {
    std::vector<std::string> keys;
    // A text that does not parse gives a null object: the loop then runs zero times, json_decref
    // accepts the null, and the caller gets an empty list. A failed parse therefore shows as a
    // mismatch of the key lists.
    json_t* parsed = json_loads(json.c_str(), JSON_PRESERVE_ORDER, nullptr);
    const char* key = nullptr;
    json_t* value = nullptr;
    // Each key is copied into a string of its own, because the pointer belongs to the parsed
    // object and is gone after json_decref.
    json_object_foreach(parsed, key, value) keys.emplace_back(key);
    json_decref(parsed);
    return keys;
}

class RynJobTest : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, so the setting is in place
    // before any test makes a record from a media file.
    static void SetUpTestSuite() { MPVPlayer::setHeadlessOutput(true); }

    /// A record with every persistent field set.
    static std::shared_ptr<RynJob> fullRecord() {
        auto job = std::make_shared<RynJob>();
        job->setFilePath(L"/tmp/Interview Ölmühle.wav");
        job->setTechnicalId("job-1");
        job->setMediaLengthSeconds(3);
        job->setFileSize(96044);
        // These four bytes have the CRC-32 0xFFFFFFFF: they cancel the start value of all ones,
        // the register stays 0, and the final inversion sets all bits. The round trip thus carries
        // a checksum that does not fit a signed 32-bit number.
        Crc32 crc;
        crc.update("\xff\xff\xff\xff", 4);
        job->setChkSum(crc);
        job->setKeys(CryptUtils::createRynKeyPair());
        job->setWordList("Ölmühle, Müller");
        job->setOptions(RynJobOptions("#H:MM#", RynJobOptions::TsPosition::BEGIN_OF_PARAGRAPH,
                                      RynJobOptions::PauseType::DOTS_PER_SECOND, 2500));
        job->setLocalId("0123456789abcdef");
        // Sets the name of the target and moves the state to TRANSCRIPT_DELIVERED in one call; the
        // round trip below expects both without a setState.
        job->setDelivered("Interview Ölmühle");
        return job;
    }

    // GoogleTest builds a new fixture object for each test, so each one has its own directory
    // object and must create the files it needs.
    katest::TempDir dir_;
};

// Writes a full record, reads it back and compares field by field, then compares the whole text
// again. A new persistent member has to be added to fullRecord(), to the key list and to the
// comparisons.
TEST_F(RynJobTest, JsonRoundTripKeepsEveryPersistentField) {
    const auto job = fullRecord();
    const std::string json = job->asJson();
    // Compares names and order exactly, so a member that is added, renamed or moved fails here.
    // WordList appears because the full record sets one; it is the member that is left out when
    // empty.
    EXPECT_EQ(keysOf(json),
              (std::vector<std::string>{"FilePath", "TechnicalId", "MediaLength", "FileSize",
                                        "ChkSum", "PubKey", "PrivKey", "Options", "WordList",
                                        "State", "LocalId", "DeliveredTo"}));
    // The keys as Base64 without line breaks.
    EXPECT_EQ(json.find("\\n"), std::string::npos);

    const auto read = RynJob::createFromJson(json);
    ASSERT_TRUE(read != nullptr);
    EXPECT_EQ(read->getFilePath(), job->getFilePath());
    EXPECT_EQ(read->getTechnicalId(), "job-1");
    EXPECT_EQ(read->getMediaLengthSeconds(), 3);
    EXPECT_EQ(read->getFileSize(), 96044U);
    EXPECT_EQ(read->getChkSum(), job->getChkSum());
    // Guards the upper half of the unsigned range: a checksum that passed through a signed 32-bit
    // value would come back negative or cut off.
    EXPECT_GT(read->getChkSum(), 0x7fffffffU);
    EXPECT_EQ(read->getPrivKey(), job->getPrivKey());
    // The public key is compared by its decoded bytes, so only the key itself counts here and not
    // the way its Base64 text is laid out.
    EXPECT_EQ(CryptUtils::decodeBase64(read->getPubKey()),
              CryptUtils::decodeBase64(job->getPubKey()));
    EXPECT_EQ(read->getWordList(), job->getWordList());
    EXPECT_EQ(read->getOptions(), job->getOptions());
    EXPECT_EQ(read->getState(), RynJob::State::TRANSCRIPT_DELIVERED);
    EXPECT_EQ(read->getLocalId(), "0123456789abcdef");
    EXPECT_EQ(read->getDeliveredTo(), "Interview Ölmühle");
    // Writing the record that was read must give the same text again, which also covers
    // differences that the single comparisons above would not show.
    EXPECT_EQ(read->asJson(), json);

    // No word list: no member, and read back as empty.
    job->setWordList("");
    EXPECT_EQ(job->asJson().find("WordList"), std::string::npos);
    EXPECT_TRUE(RynJob::createFromJson(job->asJson())->getWordList().empty());
}

// Each state is kept by its name; a record written before the state was kept, or with a name
// this program does not know, reads as created (the service's next answer sets it).
TEST_F(RynJobTest, TheRecordKeepsTheStateAndOlderRecordsReadAsBefore) {
    const struct {
        RynJob::State state;
        const char* name;
    } rows[] = {
        {RynJob::State::CREATED, "CREATED"},
        {RynJob::State::IN_UPLOAD, "IN_UPLOAD"},
        {RynJob::State::QUEUED, "QUEUED"},
        {RynJob::State::IN_PROGRESS, "IN_PROGRESS"},
        {RynJob::State::TRANSCRIPT_PROVIDED, "TRANSCRIPT_PROVIDED"},
        {RynJob::State::TRANSCRIPT_DELIVERED, "TRANSCRIPT_DELIVERED"},
        {RynJob::State::CANCELED, "CANCELED"},
        {RynJob::State::ERROR, "ERROR"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RynJob job;
        job.setTechnicalId("job-2");
        job.setState(row.state);
        const std::string json = job.asJson();
        // The name is looked up in the parsed JSON and not only through createFromJson, since a
        // writer and a reader that shared the same wrong name would still agree with each other.
        json_t* parsed = json_loads(json.c_str(), 0, nullptr);
        const json_t* state = json_object_get(parsed, "State");
        // A missing or non-string State becomes an empty text, so the comparison fails with the
        // expected name shown. The state pointer is borrowed from the parsed object and must not
        // be used after json_decref.
        EXPECT_STREQ(json_is_string(state) ? json_string_value(state) : "", row.name);
        json_decref(parsed);
        EXPECT_EQ(RynJob::createFromJson(json)->getState(), row.state);
    }
    const std::string older =
        R"({"FilePath":"/m/a.wav","TechnicalId":"job-3","MediaLength":3,"FileSize":10,)"
        R"("ChkSum":5,"PubKey":"","PrivKey":"","Options":{}})";
    // Cutting the last character removes the outer closing brace, so further members can be
    // appended; the braces of Options stay whole. The three texts have no State at all, an unknown
    // name, and values of the wrong type for State and DeliveredTo.
    for (const std::string& json :
         {older, older.substr(0, older.size() - 1) + R"(,"State":"SOMETHING_NEW"})",
          older.substr(0, older.size() - 1) + R"(,"State":7,"DeliveredTo":false})"}) {
        SCOPED_TRACE(json);
        const auto read = RynJob::createFromJson(json);
        ASSERT_TRUE(read != nullptr);
        EXPECT_EQ(read->getTechnicalId(), "job-3");
        EXPECT_EQ(read->getState(), RynJob::State::CREATED);
        EXPECT_EQ(read->getDeliveredTo(), "");
        EXPECT_EQ(read->getLocalId(), "");
    }
}

// A job delivered here stays delivered while the service still says its transcript is there;
// every other state of the service is taken.
TEST_F(RynJobTest, ADeliveredJobStaysDeliveredWhenTheServiceSaysProvided) {
    // The rule looks at the current state, not at the stored target. Delivered plus PROVIDED stays
    // delivered; JOB_ERROR then replaces it, and the next PROVIDED is taken because the job is no
    // longer in the delivered state. The target "Text A" outlives all of these changes.
    RynJob job;
    job.setDelivered("Text A");
    job.setStateByKaRecJobState("TRANSCRIPT_PROVIDED");
    EXPECT_EQ(job.getState(), RynJob::State::TRANSCRIPT_DELIVERED);
    job.setStateByKaRecJobState("JOB_ERROR");
    EXPECT_EQ(job.getState(), RynJob::State::ERROR);
    job.setStateByKaRecJobState("TRANSCRIPT_PROVIDED");
    EXPECT_EQ(job.getState(), RynJob::State::TRANSCRIPT_PROVIDED);
    EXPECT_EQ(job.getDeliveredTo(), "Text A");
}

TEST_F(RynJobTest, BadJsonGivesNoRecordOrInitialValues) {
    EXPECT_EQ(RynJob::createFromJson(""), nullptr);
    EXPECT_EQ(RynJob::createFromJson("not json"), nullptr);
    // This is valid JSON, but an array: a record is made only from an object.
    EXPECT_EQ(RynJob::createFromJson("[1,2]"), nullptr);
    // Members of the wrong types keep the initial values.
    const auto odd = RynJob::createFromJson(
        R"({"FilePath":7,"TechnicalId":["x"],"MediaLength":"3","FileSize":-5,"ChkSum":1e3,)"
        R"("PubKey":{},"PrivKey":null,"Options":"FIX","WordList":false})");
    ASSERT_TRUE(odd != nullptr);
    EXPECT_TRUE(odd->getFilePath().empty());
    EXPECT_TRUE(odd->getTechnicalId().empty());
    EXPECT_EQ(odd->getMediaLengthSeconds(), 0);
    EXPECT_EQ(odd->getFileSize(), 0U);
    EXPECT_EQ(odd->getChkSum(), 0U);
    EXPECT_TRUE(odd->getPubKey().empty());
    EXPECT_TRUE(odd->getPrivKey().empty());
    EXPECT_EQ(odd->getOptions(), RynJobOptions());
    EXPECT_TRUE(odd->getWordList().empty());
}

TEST_F(RynJobTest, OptionsNamesThresholdAndJson) {
    using P = RynJobOptions::PauseType;
    using T = RynJobOptions::TsPosition;
    RynJobOptions fixed;
    // The defaults are pinned because createFromJson falls back to them when the Options member is
    // unusable.
    EXPECT_EQ(fixed.getTsPattern(), "#HH:MM:ss-m#");
    EXPECT_EQ(fixed.getTsPlacement(), T::END_OF_PARAGRAPH);
    EXPECT_EQ(fixed.getPauseType(), P::FIX);
    // With FIX the getter answers 3000 whatever threshold is stored. The stored value, 1000, is
    // what goes into the JSON, and it becomes visible through the getter once the pause type is
    // NUMBER_PER_SECOND.
    EXPECT_EQ(fixed.getPauseTreshhold(), 3000);
    json_t* object = fixed.asJsonObject();
    EXPECT_EQ(json_integer_value(json_object_get(object, "pauseThresholdSeconds")), 1000);
    EXPECT_STREQ(json_string_value(json_object_get(object, "tsPlacement")), "END_OF_PARAGRAPH");
    EXPECT_STREQ(json_string_value(json_object_get(object, "pauseType")), "FIX");
    EXPECT_EQ(RynJobOptions(object), fixed);
    // The object is the caller's to release; building options from it above only reads it.
    json_decref(object);

    fixed.setPauseType(P::NUMBER_PER_SECOND);
    EXPECT_EQ(fixed.getPauseTreshhold(), 1000);

    EXPECT_EQ(RynJobOptions::stringToPauseType("none"), P::NONE);
    EXPECT_EQ(RynJobOptions::stringToPauseType("DOTS_PER_SECOND"), P::DOTS_PER_SECOND);
    EXPECT_EQ(RynJobOptions::stringToPauseType("other"), P::NONE);
    // Names are matched with their case: the lower-case form of a valid placement falls back to
    // NOWHERE. The "none" above would give NONE by either route, as unknown pause types end there
    // too.
    EXPECT_EQ(RynJobOptions::stringToTsPosition("begin_of_paragraph"), T::NOWHERE);
    EXPECT_EQ(RynJobOptions::stringToTsPosition("BEGIN_AND_END_OF_PARAGRAPH"),
              T::BEGIN_AND_END_OF_PARAGRAPH);
    // Numbers outside the enumeration, as a cast can produce them, must still give a valid name
    // instead of an empty one.
    EXPECT_EQ(RynJobOptions::pauseTypeToString(static_cast<P>(7)), "NONE");
    EXPECT_EQ(RynJobOptions::tsPositionToString(static_cast<T>(-1)), "NOWHERE");
    // Every value against the name the service knows it by, both ways.
    const std::pair<P, const char*> pauses[] = {{P::FIX, "FIX"},
                                                {P::DOTS_PER_SECOND, "DOTS_PER_SECOND"},
                                                {P::NUMBER_PER_SECOND, "NUMBER_PER_SECOND"},
                                                {P::NONE, "NONE"}};
    for (const auto& [value, name] : pauses) {
        EXPECT_EQ(RynJobOptions::pauseTypeToString(value), name);
        EXPECT_EQ(RynJobOptions::stringToPauseType(name), value);
    }
    const std::pair<T, const char*> placements[] = {
        {T::BEGIN_OF_PARAGRAPH, "BEGIN_OF_PARAGRAPH"},
        {T::END_OF_PARAGRAPH, "END_OF_PARAGRAPH"},
        {T::BEGIN_AND_END_OF_PARAGRAPH, "BEGIN_AND_END_OF_PARAGRAPH"},
        {T::NOWHERE, "NOWHERE"}};
    for (const auto& [value, name] : placements) {
        EXPECT_EQ(RynJobOptions::tsPositionToString(value), name);
        EXPECT_EQ(RynJobOptions::stringToTsPosition(name), value);
    }
}

TEST_F(RynJobTest, StatesAndSignallingSetters) {
    // Counts the CHANGED events of the job. NEXT_SLOT is returned so that the counter does not end
    // the handling of the event.
    struct Counter {
        int changes = 0;
        SlotResult on(RynJobEventSlotData) {
            ++changes;
            return SlotResult::NEXT_SLOT;
        }
    } counter;
    RynJob job;
    ScopedConnections connections;
    connections += job.connectRynJobEvent(RynJobEvent::CHANGED, &Counter::on, &counter);

    // The rows build on each other, since one job runs through them in order. The last two expect
    // the state that the row before them set, so an unknown text such as SOMETHING leaves the
    // state alone and raises no event.
    const struct {
        const char* text;
        RynJob::State state;
    } states[] = {{"JOB_CANCELED", RynJob::State::CANCELED},
                  {"JOB_IN_UPLOAD", RynJob::State::IN_UPLOAD},
                  {"JOB_UPLOAD_FINISHED", RynJob::State::QUEUED},
                  {"JOB_QUEUED", RynJob::State::QUEUED},
                  {"JOB_IN_PROGRESS", RynJob::State::IN_PROGRESS},
                  {"JOB_ERROR", RynJob::State::ERROR},
                  {"TRANSCRIPT_PROVIDED", RynJob::State::TRANSCRIPT_PROVIDED},
                  {"TRANSCRIPT_DELIVERED", RynJob::State::TRANSCRIPT_DELIVERED},
                  {"transcript_delivered", RynJob::State::TRANSCRIPT_DELIVERED},
                  {"SOMETHING", RynJob::State::TRANSCRIPT_DELIVERED}};
    for (const auto& c : states) {
        SCOPED_TRACE(c.text);
        job.setStateByKaRecJobState(c.text);
        EXPECT_EQ(job.getState(), c.state);
    }
    // Eight texts, seven changes (the second QUEUED repeats the first).
    EXPECT_EQ(counter.changes, 7);

    counter.changes = 0;
    // Each setter is called twice with the same value and must signal once: the first call changes
    // the field, the second finds it equal. The values therefore have to differ from what the job
    // holds at that point; setDeletable(false) counts because a new job is deletable.
    const std::vector<std::function<void()>> signalling = {
        [&] { job.setTechnicalId("t"); },     [&] { job.setFilePath(L"/m.wav"); },
        [&] { job.setWordList("w"); },        [&] { job.setMediaLengthSeconds(4); },
        [&] { job.setFileSize(9); },          [&] { job.setDeletable(false); },
        [&] { job.setUri("http://x/1"); },    [&] { job.setProgressPercent(50); },
        [&] { job.setKeys({"pub", "priv"}); }};
    for (const auto& set : signalling) {
        set();
        set();
    }
    EXPECT_EQ(counter.changes, static_cast<int>(signalling.size()));

    // These setters store their value silently. A caller that wants subscribers to see such a
    // change has to raise an event some other way.
    counter.changes = 0;
    job.setLang("de");
    job.setIsoFinishedAroundDateTime("2024-05-01T15:00:00");
    job.setStateMessage(L"m");
    job.setStateText(L"t");
    job.setLocalizedLanguage(L"Deutsch");
    job.setOptions(RynJobOptions("#x#", RynJobOptions::TsPosition::NOWHERE,
                                 RynJobOptions::PauseType::NONE, 5));
    RynJob::Quality quality;
    quality.grade = 2;
    job.setQuality(quality);
    EXPECT_EQ(counter.changes, 0);
    EXPECT_EQ(job.getQuality(), quality);
    EXPECT_EQ(job.getLang(), "de");
}

TEST_F(RynJobTest, CreateReadsLengthSizeChecksumAndMakesAKeyPair) {
    katest::TestMedia media(dir_.path());
    const fs::path wav = media.sineWav();
    const auto job = RynJob::create(Converter::str2wstr(wav.string()), "de_DE", RynJobOptions());
    ASSERT_TRUE(job != nullptr);
    EXPECT_EQ(job->getMediaLengthSeconds(), 3);
    EXPECT_EQ(job->getFileSize(), fs::file_size(wav));
    EXPECT_EQ(job->getLang(), "de_DE");
    EXPECT_EQ(job->getState(), RynJob::State::CREATED);
    // Python's zlib serves as an independent CRC-32. Its print ends with a newline, hence the one
    // appended to the expected text; if python3 fails, the output is empty and the comparison
    // fails.
    const std::string python = output(
        "python3 -c 'import sys,zlib; print(zlib.crc32(open(sys.argv[1],\"rb\").read()))' '" +
        wav.string() + "'");
    EXPECT_EQ(std::to_string(job->getChkSum()) + "\n", python);

    // The public key is a secp256k1 X.509 key that openssl reads.
    const fs::path der = dir_ / "pub.der";
    rynJobWriteFile(der, CryptUtils::decodeBase64(job->getPubKey()));
    const std::string text =
        output("openssl pkey -pubin -inform DER -in '" + der.string() + "' -noout -text 2>&1");
    // Error messages of openssl are part of the text, so a key it can't read is explained in the
    // failure output.
    EXPECT_NE(text.find("secp256k1"), std::string::npos) << text;

    // A non-ASCII path works as well.
    const fs::path copy = dir_ / "Interview Ölmühle.wav";
    fs::copy_file(wav, copy);
    const auto again = RynJob::create(Converter::str2wstr(copy.string()), "de_DE", {});
    ASSERT_TRUE(again != nullptr);
    // Same bytes under another name: the checksum depends on the content alone, while the key pair
    // and the local id are made anew for each record.
    EXPECT_EQ(again->getChkSum(), job->getChkSum());
    EXPECT_NE(again->getPrivKey(), job->getPrivKey());
    // Each record has a local name of its own before the service names the job.
    EXPECT_EQ(job->getLocalId().size(), 16U);
    EXPECT_EQ(job->getLocalId().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(again->getLocalId(), job->getLocalId());
}

TEST_F(RynJobTest, CreateRefusesWhatIsNoUsableMedia) {
    katest::TestMedia media(dir_.path());
    // A proper WAV file that is merely too short, so this case is about the length and not about
    // the format.
    const fs::path half = media.make("half.wav", {"sox", "-n", "-r", "32000", "-c", "1", "-b", "16",
                                                  "{out}", "synth", "0.5", "sine", "440"});
    const fs::path unreadable = dir_ / "unreadable.wav";
    fs::copy_file(media.sineWav(), unreadable);
    // The rights are taken away only after the copy is complete, and are given back at the end of
    // the test before dir_ is cleaned up.
    fs::permissions(unreadable, fs::perms::none);
    struct Case {
        const char* name;
        fs::path path;
    };
    std::vector<Case> cases = {{"half a second", half},
                               {"a text file", media.textNamedMp3()},
                               {"an empty file", media.emptyMp3()},
                               {"a folder", dir_.path()},
                               {"a missing file", dir_ / "missing.wav"}};
    // The superuser reads any file: the case needs an ordinary user.
    if (::geteuid() != 0)
        cases.push_back({"an unreadable file", unreadable});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Refusal is a null pointer, not an exception, so callers must test the result before
        // using it.
        EXPECT_EQ(RynJob::create(Converter::str2wstr(c.path.string()), "de_DE", {}), nullptr);
    }
    fs::permissions(unreadable, fs::perms::owner_all);
}

TEST_F(RynJobTest, ChecksumOfBlocksAndOfNothing) {
    const fs::path file = dir_ / "blocks.bin";
    // The odd length leaves a short last read for any even block size. The content repeats every
    // 251 bytes, which does not divide a power of two, so a block that is skipped, doubled or
    // swapped changes the checksum.
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131) % 251);
    rynJobWriteFile(file, bytes);
    Crc32 whole;
    whole.update(bytes.data(), bytes.size());
    EXPECT_EQ(RynJob::calcCRC(file.string()).checksum(), whole.checksum());
    // A file that can't be opened gives 0, the same value as a stopped run; the caller can't tell
    // the two apart by the checksum.
    EXPECT_EQ(RynJob::calcCRC((dir_ / "missing").string()).checksum(), 0U);
    // The standard check value of CRC-32.
    Crc32 check;
    check.update("123456789", 9);
    EXPECT_EQ(check.checksum(), 0xCBF43926U);
}

// A stop is asked before each block of the checksum: once it says so, nothing more is read and
// the checksum is 0, so that no record is made.
TEST_F(RynJobTest, AStopEndsTheChecksumBetweenBlocks) {
    const fs::path file = dir_ / "stopped.bin";
    rynJobWriteFile(file, std::string(4 * 1024 * 1024 + 5, 'x'));
    // With 1 the stop comes before anything is read; with 4 three blocks have gone in, and their
    // partial checksum must still be discarded. The count proves that the question is not asked
    // again after the first yes.
    for (const int stopAt : {1, 2, 4}) {
        SCOPED_TRACE(stopAt);
        int asked = 0;
        const auto stop = [&] { return ++asked >= stopAt; };
        EXPECT_EQ(RynJob::calcCRC(file.string(), stop).checksum(), 0U);
        EXPECT_EQ(asked, stopAt);
    }
    int asked = 0;
    // This stop would only say yes at the eleventh question, which is never reached: four full
    // blocks, the block with the last 5 bytes, and the read that finds the end make six.
    EXPECT_NE(RynJob::calcCRC(file.string(), [&] { return ++asked > 10; }).checksum(), 0U);
    // Five blocks and the end of the file.
    EXPECT_EQ(asked, 6);
}

} // namespace
