// Transcription jobs of the fake as a python3 client, curl and an independent ECIES peer see
// them: creation checks, the chunked upload byte for byte, states, the list, the encrypted
// result, deletion and the upload sink.
#include "FakeServiceFixture.h"
#include "Json.h"

#include <cryptopp/base64.h>
#include <cryptopp/eccrypto.h>
#include <cryptopp/filters.h>
#include <cryptopp/oids.h>
#include <cryptopp/osrng.h>

#include <zlib.h>

#include <random>

namespace {

using namespace fakesvc;

// In curl's "user:password" form. Both halves must match the account that SetUp adds.
const std::string kJobUser = "j@example.test:Job-pass-1";
const std::string kFakeServiceJobsPython = "/usr/bin/python3";
const std::string kFixture = KA_TEST_DATA_DIR + "/services/transcription_result.json";
const std::string kPeer = KA_TEST_DATA_DIR + "/files/ecies_peer.py";

// The standard fixes the number sequence of mt19937, so a seed gives the same bytes on every run
// and platform, and a failure can be repeated. The tests use different seeds where two contents
// must differ.
std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xff);
    return bytes;
}

// Starts from 0, zlib's initial value, and yields the usual CRC-32 that Python's zlib.crc32 also
// gives. The length is passed as a uInt, so the input must stay below 4 GiB.
std::uint32_t crcOf(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

/// A public key as the service takes it: Base64 of its DER X.509 form in lines of 72
/// characters, each ended by a line feed.
std::string publicKeyText(const CryptoPP::OID& curve) {
    // A new key pair is drawn on each call and only its public half leaves the function. Nothing
    // encrypted for this key can be decrypted later, which is enough for tests that only create
    // and upload jobs.
    CryptoPP::AutoSeededRandomPool random;
    CryptoPP::ECIES<CryptoPP::ECP>::Decryptor decryptor(random, curve);
    CryptoPP::ECIES<CryptoPP::ECP>::Encryptor encryptor(decryptor);
    std::string der;
    CryptoPP::StringSink sink(der);
    encryptor.GetPublicKey().Save(sink);
    std::string text;
    // The source pumps everything through the encoder within its constructor, so text is complete
    // on the next line. It also owns the filters made with new and deletes them.
    CryptoPP::StringSource(der, true,
                           new CryptoPP::Base64Encoder(new CryptoPP::StringSink(text), true, 72));
    return text;
}

// Runs the fake with its control listener and one verified account, and offers two ways to make a
// job. pythonJob lets a separate client script go through the upload and leaves a JSON summary;
// createJob posts a creation body with curl and leaves the upload to the test. Both point
// lastBody_ at their answer, so jq reads whichever came last, and a value needed later must be
// taken out before the next request.
class FakeServiceJobsTest : public FakeServiceControlTest {
protected:
    void SetUp() override {
        // Has to come first, because it creates fake_, which the lines below use.
        FakeServiceControlTest::SetUp();
        kafake::Account account;
        account.email = "j@example.test";
        account.password = "Job-pass-1";
        fake_->addAccount(account);
        // The fixture is the plaintext that the whole-job test expects back after decryption.
        fake_->setJobResult("", katest::readFile(kFixture));
    }

    /// job_client.py; jq then reads its summary.
    void pythonJob(const std::filesystem::path& media, const std::string& extra = "") {
        // Numbered by run, so a second call within one test does not overwrite the first summary.
        const auto out = dir_ / ("job" + std::to_string(++runs_) + ".json");
        // The script's standard output goes to the summary file and not into run.output, which is
        // why the failure message below joins the two. The timeout ends a client that hangs after
        // two minutes.
        const auto run = runCommand(
            "timeout 120 " + kFakeServiceJobsPython + " " +
            shellQuote(kScripts + "/job_client.py") + " " + shellQuote(fake_->url(kafake::kHttp)) +
            " " + shellQuote(fake_->url(kafake::kControl)) + " " + shellQuote(kJobUser) + " " +
            shellQuote(media.string()) + " " + shellQuote(dir_.path().string()) + " " + extra +
            " > " + shellQuote(out.string()));
        // A failure here leaves only this helper, not the test that called it; lastBody_ then
        // still names the previous answer.
        ASSERT_EQ(run.status, 0) << run.output << katest::readFile(out);
        lastBody_ = out.string();
    }

    // href gives only a path on the service; absolute puts the address of the HTTP listener in
    // front.
    std::string jobsHref() { return absolute(fake_->href("jobs")); }

    /// A job made with curl; its technical id.
    std::string createJob(std::int64_t fileSize, std::int64_t duration, std::uint32_t checksum) {
        // The checks in this helper are of the EXPECT kind, since an ASSERT can only stand in a
        // function that returns void.
        const auto answer =
            send("POST", jobsHref(), kJobUser, creationBody(fileSize, duration, checksum));
        EXPECT_EQ(answer.status, 201) << answer.body;
        return jq(".technicalId");
    }

    // Builds a creation request that is valid by default, so a test can spoil one part of it. The
    // checksum is a 64-bit number so that a value beyond 32 bits reaches the service without being
    // wrapped. An empty key stands for goodKey_, and extra is pasted in before the closing brace,
    // so it must begin with a comma, as in ,"wordList":"Anna".
    std::string creationBody(std::int64_t fileSize, std::int64_t duration, std::int64_t checksum,
                             const std::string& key = {}, const std::string& extra = {}) {
        // The key contains line feeds, which must be escaped inside a JSON string; dumping it as a
        // JSON value adds the quotes and the escapes.
        kafake::Json text(kafake::jsonText(key.empty() ? goodKey_ : key));
        return R"({"fileSize":)" + std::to_string(fileSize) + R"(,"duration":)" +
               std::to_string(duration) + R"(,"encryptionKey":)" + kafake::dumpJson(text.get()) +
               R"(,"checksum":)" + std::to_string(checksum) +
               R"(,"locale":"de_DE","options":{"tsPattern":"#HH:MM:ss-m#",)"
               R"("tsPlacement":"END_OF_PARAGRAPH","pauseType":"FIX",)"
               R"("pauseThresholdSeconds":1000})" +
               extra + "}";
    }

    // Drawn anew for each test, since GoogleTest constructs a fresh fixture object every time. The
    // creation tests show that a key on secp256r1 is refused where this curve is accepted.
    std::string goodKey_ = publicKeyText(CryptoPP::ASN1::secp256k1());
    int runs_ = 0;
};

// Follows one job from creation to the decrypted transcript. The client's summary, the state
// inside the fake and two separate decryptions have to agree.
TEST_F(FakeServiceJobsTest, AWholeJobWithPythonAloneDecryptsToTheFixture) {
    // 700000 bytes make two full chunks of 262144 and a last one of 175712, which gives the three
    // offsets expected below.
    const std::string media = randomBytes(700000, 1);
    katest::writeFile(dir_ / "media.mp3", media);
    pythonJob(dir_ / "media.mp3");
    // Each pair is a jq filter over the client's summary and its expected output. The two uploads
    // answered with 400 must leave no trace, which the comparison of job->bytes with the media
    // confirms.
    const std::vector<std::pair<std::string, std::string>> summary = {
        {".created", "201"},
        {".wordList", "Müller, Hallo"},
        {".wrongCrc", "400"},
        {".oneCrlfMissing", "400"},
        {".chunkStatuses | map(tostring) | join(\",\")", "200,200,200"},
        {".offsets | map(tostring) | join(\",\")", "0,262144,524288"},
        {".progress", "100"},
        {".finish", "200"},
        {".status", "JOB_UPLOAD_FINISHED"},
        {".result", "200"},
    };
    for (const auto& [filter, expected] : summary)
        EXPECT_EQ(jq(filter), expected) << filter;
    // Taken out now, because the control call further down moves lastBody_ away from the summary.
    const std::string id = jq(".technicalId");
    const auto job = fake_->job(id);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->bytes, media);
    // The client has already fetched the result, yet the status stays at provided; the step to
    // delivered needs the deliverOnDownload hook used at the end.
    EXPECT_EQ(job->status, "TRANSCRIPT_PROVIDED");

    // The independent peer and Crypto++'s decryptor both read the fixture back.
    const auto plain = dir_ / "plain.json";
    // key.der and result.bin were left in the test folder by the client: the private key and the
    // encrypted transcript.
    const auto peer =
        runCommand(kFakeServiceJobsPython + " " + shellQuote(kPeer) + " decrypt " +
                   shellQuote((dir_ / "key.der").string()) + " " +
                   shellQuote((dir_ / "result.bin").string()) + " " + shellQuote(plain.string()));
    ASSERT_EQ(peer.status, 0) << peer.output;
    EXPECT_EQ(katest::readFile(plain), katest::readFile(kFixture));
    // Built without a key, so the private key has to be loaded before the filter below uses the
    // decryptor.
    CryptoPP::ECIES<CryptoPP::ECP>::Decryptor decryptor;
    CryptoPP::StringSource keySource(katest::readFile(dir_ / "key.der"), true);
    decryptor.AccessKey().Load(keySource);
    CryptoPP::AutoSeededRandomPool random;
    std::string decrypted;
    CryptoPP::StringSource(
        katest::readFile(dir_ / "result.bin"), true,
        new CryptoPP::PK_DecryptorFilter(random, decryptor, new CryptoPP::StringSink(decrypted)));
    EXPECT_EQ(decrypted, katest::readFile(kFixture));

    // 75 seconds took two minutes from the balance once the transcript was provided.
    EXPECT_EQ(control("GET", "/control/account?email=j@example.test",
                      ".quota | [.balance, .pending, .totalUsage] | map(tostring) | join(\",\")"),
              "598,0,2");

    // Result hooks: corrupted bytes fail the peer's tag check; a plaintext that is not JSON.
    const std::string result = absolute(fake_->href("jobResult") + id);
    // Downloads the result afresh, has the peer decrypt it with the same key and returns the
    // peer's exit status. The download itself must answer 200 even when its content is spoilt.
    // plain is overwritten, so it can be compared again afterwards.
    auto fetch = [&] {
        const auto answer = curl("-u " + shellQuote(kJobUser) +
                                 " -H 'Accept: application/octet-stream' " + shellQuote(result));
        EXPECT_EQ(answer.status, 200);
        katest::writeFile(dir_ / "again.bin", answer.body);
        return runCommand(kFakeServiceJobsPython + " " + shellQuote(kPeer) + " decrypt " +
                          shellQuote((dir_ / "key.der").string()) + " " +
                          shellQuote((dir_ / "again.bin").string()) + " " +
                          shellQuote(plain.string()));
    };
    kafake::JobHooks hooks;
    hooks.corruptResult = true;
    fake_->setJobHooks(hooks);
    // 3 is the exit status with which the peer reports a failed tag check.
    EXPECT_EQ(fetch().status, 3);
    // Emptied first, because setJobHooks is given the whole set and the corruption would otherwise
    // stay on.
    hooks = {};
    hooks.resultNotJson = true;
    hooks.deliverOnDownload = true;
    fake_->setJobHooks(hooks);
    // Decryption succeeds here: the bytes are intact and only the plaintext is not a transcript.
    EXPECT_EQ(fetch().status, 0);
    EXPECT_EQ(katest::readFile(plain), "this is not JSON");
    EXPECT_EQ(fake_->job(id)->status, "TRANSCRIPT_DELIVERED");
}

// Stops an upload after two chunks, one of them sent twice, and finishes it with a second run of
// the client.
TEST_F(FakeServiceJobsTest, AnUploadResumesAtTheFirstMissingByteAndTakesARepeatedChunkOnce) {
    kafake::JobHooks hooks;
    hooks.chunkSize = 100000;
    fake_->setJobHooks(hooks);
    const std::string media = randomBytes(450000, 2);
    katest::writeFile(dir_ / "media.wav", media);
    pythonJob(dir_ / "media.wav", "--chunks 2");
    EXPECT_EQ(jq(".repeated"), "200");
    const std::string id = jq(".technicalId");
    auto job = fake_->job(id);
    ASSERT_TRUE(job);
    // The two chunks of 100000 bytes and the repeat are recorded as one joined range, not as
    // separate or overlapping entries.
    EXPECT_EQ(job->received, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 200000}}));
    EXPECT_EQ(job->bytes.substr(0, 200000), media.substr(0, 200000));

    // A new login (a fresh client) continues where the bytes end.
    pythonJob(dir_ / "media.wav", "--resume " + shellQuote(id));
    // The 250000 bytes still to come make two full chunks and one of 50000. The first offset shows
    // that nothing already stored is sent again.
    EXPECT_EQ(jq(".offsets | map(tostring) | join(\",\")"), "200000,300000,400000");
    EXPECT_EQ(jq(".status"), "JOB_UPLOAD_FINISHED");
    EXPECT_EQ(fake_->job(id)->bytes, media);
}

TEST_F(FakeServiceJobsTest, CreationChecksEveryMemberAndReservesQuota) {
    // Joins the key into one long line but keeps the final line feed, so the Base64 content is
    // unchanged and only the line length is wrong.
    const std::string bad72 = [&] {
        std::string joined;
        for (char c : goodKey_)
            if (c != '\n')
                joined += c;
        return joined + "\n";
    }();
    struct Case {
        const char* what;
        std::string body;
        int status;
        std::string reason;
    };
    // Malformed requests get 400 with KAE00, while a well-formed one that the balance cannot cover
    // gets 402 with KAE36. 36001 seconds round up to 601 minutes, one more than the 600 available.
    // 4294967296 is 2 to the power of 32, the first value that no longer fits into 32 bits.
    const std::vector<Case> cases = {
        {"no options",
         R"({"fileSize":10,"duration":5,"encryptionKey":"x","checksum":1,)"
         R"("locale":"de_DE"})",
         400, "KAE00"},
        {"key not in lines of 72", creationBody(10, 5, 1, bad72), 400, "KAE00"},
        {"key of another curve", creationBody(10, 5, 1, publicKeyText(CryptoPP::ASN1::secp256r1())),
         400, "KAE00"},
        {"checksum above 32 bits", creationBody(10, 5, 4294967296ull), 400, "KAE00"},
        {"locale not enabled",
         [&] {
             std::string body = creationBody(10, 5, 1);
             // The search can only hit the locale: the key stands before it, but Base64 has no
             // underscore.
             body.replace(body.find("de_DE"), 5, "fr_FR");
             return body;
         }(),
         400, "KAE00"},
        {"options without a member",
         [&] {
             std::string body = creationBody(10, 5, 1);
             // 18 is the length of the removed member including its comma, so the rest remains
             // valid JSON and only the member is absent.
             body.replace(body.find(R"("pauseType":"FIX",)"), 18, "");
             return body;
         }(),
         400, "KAE00"},
        {"wordList not a string", creationBody(10, 5, 1, {}, R"(,"wordList":7)"), 400, "KAE00"},
        {"quota exhausted", creationBody(10, 600 * 60 + 1, 1), 402, "KAE36"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(send("POST", jobsHref(), kJobUser, c.body).status, c.status);
        EXPECT_EQ(jq(".reason"), c.reason);
    }
    // None of the refused requests may have left a job or a reservation behind.
    EXPECT_TRUE(fake_->jobs().empty());
    EXPECT_EQ(fake_->account("j@example.test")->quota.pending, 0);

    // A job reserves its minutes; the answer links self and upload and echoes the word list.
    ASSERT_EQ(
        send("POST", jobsHref(), kJobUser, creationBody(10, 61, 1, {}, R"(,"wordList":"Anna")"))
            .status,
        201);
    // jq's keys sorts the names, so the order of the links in the answer does not matter.
    EXPECT_EQ(jq("[.status, .wordList, (._links | keys | join(\"+\"))] | join(\",\")"),
              "JOB_IN_UPLOAD,Anna,self+upload");
    // 61 seconds are reserved as 2 minutes.
    EXPECT_EQ(fake_->account("j@example.test")->quota.pending, 2);

    // Hooks of the creation answer.
    struct Hooked {
        // check is a jq expression over the creation answer that must come out as true.
        const char* what;
        kafake::JobHooks hooks;
        int status;
        std::string check;
    };
    kafake::JobHooks refuse;
    refuse.refuseStatus = 409;
    refuse.refuseReason = "KAE37";
    kafake::JobHooks omit;
    omit.omitTechnicalId = true;
    kafake::JobHooks other;
    other.otherWordList = "Annaa";
    kafake::JobHooks id;
    // An id with path characters must reach the client as it is; the fake passes it on without
    // change.
    id.nextTechnicalId = "../x";
    const std::vector<Hooked> hooked = {
        {"refused", refuse, 409, ".reason == \"KAE37\""},
        {"no technicalId", omit, 201, "has(\"technicalId\") | not"},
        {"another word list", other, 201, ".wordList == \"Annaa\""},
        {"a scripted id", id, 201, ".technicalId == \"../x\""},
    };
    for (const Hooked& h : hooked) {
        SCOPED_TRACE(h.what);
        // Replaces the hooks of the previous case, so each case runs with its own set alone.
        fake_->setJobHooks(h.hooks);
        EXPECT_EQ(
            send("POST", jobsHref(), kJobUser, creationBody(10, 5, 1, {}, R"(,"wordList":"Anna")"))
                .status,
            h.status);
        EXPECT_EQ(jq("(" + h.check + ") | tostring"), "true");
    }
}

TEST_F(FakeServiceJobsTest, TheListItsHooksAndDeletionThatCreditsTheQuota) {
    // 120 and 60 seconds are exact minutes and reserve 2 and 1, which the deletion below counts
    // on.
    const std::string first = createJob(10, 120, 1);
    const std::string second = createJob(10, 60, 1);
    fake_->setJobStatus(second, "JOB_IN_PROGRESS");
    ASSERT_EQ(get(jobsHref(), kJobUser).status, 200);
    // Jobs are listed in the order of their creation, and one in progress is deletable too.
    EXPECT_EQ(jq("._embedded.jobs | map(\"\\(.technicalId)/\\(.status)/\\(.deletable)\") | "
                 "join(\",\")"),
              first + "/JOB_IN_UPLOAD/true," + second + "/JOB_IN_PROGRESS/true");
    EXPECT_EQ(jq("._embedded.jobs[0] | [has(\"statusText\"), has(\"statusMessage\"), "
                 "has(\"finishedAround\"), has(\"language\"), (.quality | keys | join(\"+\")), "
                 "(._links.self.href | length > 0)] | map(tostring) | join(\",\")"),
              "true,true,true,true,detail+grade+gradeHeading+title,true");
    struct Case {
        std::string hook;
        std::string check;
    };
    // These hooks change the list as a whole: one job missing, an empty array, or no _embedded
    // member at all.
    for (const Case& c : std::vector<Case>{{"dropOne", "._embedded.jobs | length == 1"},
                                           {"emptyArray", "._embedded.jobs == []"},
                                           {"noEmbedded", "has(\"_embedded\") | not"}}) {
        SCOPED_TRACE(c.hook);
        kafake::JobHooks hooks;
        hooks.listHook = c.hook;
        fake_->setJobHooks(hooks);
        ASSERT_EQ(get(jobsHref(), kJobUser).status, 200);
        EXPECT_EQ(jq("(" + c.check + ") | tostring"), "true");
    }
    // One spoilt job object, the other listed as it is.
    for (const Case& c : std::vector<Case>{
             {"wrongTypes", ".[0].technicalId | type == \"number\""},
             {"wrongTypesButId", ".[0] | .technicalId == \"" + first +
                                     "\" and (.status | type == \"number\") and "
                                     "(.deletable | type == \"string\")"},
             {"onlyLinks", ".[0] | keys == [\"_links\"] and (._links.self.href | length > 0)"},
             {"notObject", ".[0] == 7"}}) {
        SCOPED_TRACE(c.hook);
        kafake::JobHooks hooks;
        hooks.listBadJob = c.hook;
        fake_->setJobHooks(hooks);
        ASSERT_EQ(get(jobsHref(), kJobUser).status, 200);
        // The check contains pipes, which bind more loosely than "and" in jq, so it needs its
        // brackets to be joined with the other two conditions.
        EXPECT_EQ(jq("._embedded.jobs | (" + c.check +
                     ") and length == 2 and .[1].technicalId == \"" + second + "\" | tostring"),
                  "true");
    }
    fake_->setJobHooks({});

    // Deleting the uploading job gives its two reserved minutes back.
    const std::string self = absolute(fake_->href("job") + first);
    // 2 minutes for the first job and 1 for the second; after the deletion only the second's
    // minute remains.
    EXPECT_EQ(fake_->account("j@example.test")->quota.pending, 3);
    EXPECT_EQ(send("DELETE", self, kJobUser).status, 204);
    ASSERT_EQ(get(absolute(fake_->href("quota")), kJobUser).status, 200);
    EXPECT_EQ(jq(".pending"), "1");
    // A deleted job answers 404 by default and 410 once goneAs410 is set; the list leaves it out
    // either way.
    EXPECT_EQ(get(self, kJobUser).status, 404);
    kafake::JobHooks gone;
    gone.goneAs410 = true;
    fake_->setJobHooks(gone);
    EXPECT_EQ(get(self, kJobUser).status, 410);
    ASSERT_EQ(get(jobsHref(), kJobUser).status, 200);
    EXPECT_EQ(jq("._embedded.jobs | map(.technicalId) | join(\",\")"), second);
    // Another account sees none of them.
    addUser("k@example.test", "Other-pass-1");
    ASSERT_EQ(get(jobsHref(), "k@example.test:Other-pass-1").status, 200);
    EXPECT_EQ(jq("._embedded.jobs | length"), "0");
    // goneAs410 is still set, yet another account's job answers 404, the same as an unknown one.
    EXPECT_EQ(get(absolute(fake_->href("job") + second), "k@example.test:Other-pass-1").status,
              404);
}

// Goes through the upload of one single-chunk job: descriptors altered by hooks, bodies that are
// refused, a timeout, a chunk offered twice and a finish that is offered twice. All steps share
// the job, so each one depends on the state left by those before it.
TEST_F(FakeServiceJobsTest, DescriptorAndChunkHooksAndBadBodies) {
    const std::string media = randomBytes(5000, 3);
    const std::string id = createJob(5000, 10, crcOf(media));
    const std::string next = absolute(fake_->href("jobNextChunk") + id);
    const std::string chunk = absolute(fake_->href("jobChunk") + id);
    struct Descriptor {
        std::string hook;
        std::string expected;
    };
    // Each hook changes only the numbers of the descriptor, while its link stays right. The file
    // has 5000 bytes, so an offset of 5010 lies behind its end, and 4294967296 is one more than 32
    // bits can hold.
    for (const Descriptor& d : std::vector<Descriptor>{{"", "0,5000"},
                                                       {"zeroSize", "0,0"},
                                                       {"negativeOffset", "-1,5000"},
                                                       {"beyondFile", "5010,5000"},
                                                       {"over4GiB", "0,4294967296"}}) {
        SCOPED_TRACE(d.hook);
        kafake::JobHooks hooks;
        hooks.badDescriptor = d.hook;
        fake_->setJobHooks(hooks);
        ASSERT_EQ(get(next, kJobUser).status, 200);
        EXPECT_EQ(jq("[.offset, .size] | map(tostring) | join(\",\")"), d.expected);
        EXPECT_EQ(jq("._links.self.href"), fake_->href("jobChunk") + id);
    }
    // From here on the descriptor is the regular one again, offset 0 and size 5000, which the
    // uploads below are meant for.
    fake_->setJobHooks({});
    ASSERT_EQ(get(next, kJobUser).status, 200);

    const std::string boundary = "karecognitionUpload";
    // One multipart body with the file name built from the job's id. The tail is passed separately
    // so that a case can leave out the closing boundary.
    auto body = [&](const std::string& bytes, const std::string& tail) {
        return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
               id + ".mp3\"\r\nContent-Length: " + std::to_string(bytes.size()) +
               "\r\nContent-Type: audio/mpeg\r\n\r\n" + bytes + tail;
    };
    // Both line breaks before the boundary belong to the framing and not to the file, as the final
    // comparison of the stored bytes shows.
    const std::string closing = "\r\n\r\n--" + boundary + "--\r\n";
    // The payload goes through a file because random bytes may include NUL, which a command line
    // cannot carry; --data-binary sends it without touching line breaks. The CRC is a parameter of
    // its own, so a test can make it disagree with the payload.
    auto post = [&](const std::string& payload, std::uint32_t crc) {
        katest::writeFile(dir_ / "chunk.bin", payload);
        return curl("-X POST -u " + shellQuote(kJobUser) + " -H " +
                    shellQuote("Content-Type: multipart/form-data; boundary=" + boundary) +
                    " --data-binary @" + shellQuote((dir_ / "chunk.bin").string()) + " " +
                    shellQuote(chunk + "?checksum=" + std::to_string(crc)));
    };
    struct Bad {
        const char* what;
        std::string payload;
        std::uint32_t crc;
        std::string detail;
    };
    // 4096 bytes more than the descriptor allows.
    const std::string big = randomBytes(5000 + 4096, 4);
    // Apart from the last case, each payload comes with the correct CRC of its bytes, so the
    // refusal must stem from the named defect. The last one flips the lowest bit of the CRC and
    // leaves the body whole. detail is a fragment that the error text must contain.
    const std::vector<Bad> bad = {
        {"no closing boundary", body(media, "\r\n\r\n"), crcOf(media), "closing boundary"},
        {"larger than its descriptor", body(big, closing), crcOf(big), "larger"},
        {"another file name",
         [&] {
             std::string b = body(media, closing);
             // Only the id is replaced, so the name becomes other.mp3 and the part's
             // Content-Length still fits.
             b.replace(b.find(id + ".mp3"), id.size(), "other");
             return b;
         }(),
         crcOf(media), "file name"},
        {"wrong CRC-32", body(media, closing), crcOf(media) ^ 1, "CRC-32"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        const auto answer = post(b.payload, b.crc);
        EXPECT_EQ(answer.status, 400) << answer.body;
        EXPECT_NE(jq(".detail").find(b.detail), std::string::npos) << jq(".detail");
    }

    // A 408 on the first chunk POST, with the links of the next step and without; the chunk is
    // not taken either time.
    for (bool links : {true, false}) {
        SCOPED_TRACE(links);
        kafake::JobHooks hooks;
        hooks.timeoutOnChunk = 1;
        hooks.timeoutWithLinks = links;
        fake_->setJobHooks(hooks);
        EXPECT_EQ(post(body(media, closing), crcOf(media)).status, 408);
        EXPECT_EQ(jq("._links | has(\"nextChunk\") | tostring"), links ? "true" : "false");
        // As nothing was recorded, the same chunk can be sent again below.
        EXPECT_TRUE(fake_->job(id)->received.empty());
    }
    fake_->setJobHooks({});
    const std::string finish = absolute(fake_->href("jobFinish") + id);
    // Every POST so far was refused or timed out, so the job has no bytes and cannot be finished.
    EXPECT_EQ(send("POST", finish, kJobUser).status, 409);
    EXPECT_EQ(post(body(media, closing), crcOf(media)).status, 200);
    // The finish link appears once all bytes are in.
    EXPECT_EQ(jq("[.progressPercent, (._links | has(\"finish\"))] | map(tostring) | join(\",\")"),
              "100,true");
    // A taken chunk offered once more: a repeat with the same bytes is taken once, one with
    // other bytes is refused.
    kafake::JobHooks reoffer;
    reoffer.reofferChunk = 1;
    fake_->setJobHooks(reoffer);
    EXPECT_EQ(post(body(media, closing), crcOf(media)).status, 200);
    // While the chunk is on offer again, the answer leads to nextChunk and withholds finish,
    // although the file is already complete.
    EXPECT_EQ(jq("._links | keys | join(\",\")"), "nextChunk,self");
    ASSERT_EQ(get(next, kJobUser).status, 200);
    EXPECT_EQ(jq("[.offset, .size] | map(tostring) | join(\",\")"), "0,5000");
    // Same length and its own correct CRC, so only the comparison with the stored bytes can refuse
    // it.
    const std::string other = randomBytes(5000, 5);
    EXPECT_EQ(post(body(other, closing), crcOf(other)).status, 409);
    EXPECT_NE(jq(".detail").find("differ"), std::string::npos) << jq(".detail");
    EXPECT_EQ(post(body(media, closing), crcOf(media)).status, 200);
    EXPECT_EQ(jq("._links | has(\"finish\") | tostring"), "true");
    // The refused chunk must not have replaced anything.
    EXPECT_EQ(fake_->job(id)->bytes, media);
    kafake::JobHooks again;
    again.extraFinish = true;
    fake_->setJobHooks(again);
    // With extraFinish the first answer still carries a finish link although the upload is
    // finished; following it succeeds once more and the link is gone.
    EXPECT_EQ(send("POST", finish, kJobUser).status, 200);
    EXPECT_EQ(jq("[.status, (._links | has(\"finish\"))] | map(tostring) | join(\",\")"),
              "JOB_UPLOAD_FINISHED,true");
    EXPECT_EQ(send("POST", finish, kJobUser).status, 200);
    EXPECT_EQ(jq("._links | has(\"finish\") | tostring"), "false");
}

// The finish compares the whole file's CRC-32 with the one given at creation, also when the
// file came in several chunks (each with a correct CRC of its own).
TEST_F(FakeServiceJobsTest, TheFinishChecksTheWholeFileOverSeveralChunks) {
    kafake::JobHooks hooks;
    hooks.chunkSize = 2000;
    const std::string media = randomBytes(5000, 6);
    const std::string boundary = "karecognitionUpload";
    struct Case {
        const char* what;
        std::uint32_t checksum;
        int status;
    };
    // Flipping only the top bit makes sure that all 32 bits are compared. Every chunk carries the
    // correct CRC of its own bytes, so the wrong value can show up only at the finish.
    for (const Case& c : {Case{"the file's CRC", crcOf(media), 200},
                          Case{"another CRC", crcOf(media) ^ 0x80000000u, 400}}) {
        SCOPED_TRACE(c.what);
        fake_->setJobHooks(hooks);
        // A new job for each case, so both uploads start at offset 0.
        const std::string id = createJob(5000, 10, c.checksum);
        std::string offsets;
        // 5000 bytes in chunks of 2000 need three rounds (2000, 2000, 1000). The limit of five
        // ends the loop even if the finish link never comes.
        for (int n = 0; n < 5; ++n) {
            ASSERT_EQ(get(absolute(fake_->href("jobNextChunk") + id), kJobUser).status, 200);
            // Offset and size must both be read before the upload, because the next curl call
            // replaces the answer that jq looks at.
            const std::size_t offset = std::stoul(jq(".offset"));
            const std::string bytes = media.substr(offset, std::stoul(jq(".size")));
            offsets += std::to_string(offset) + ",";
            katest::writeFile(dir_ / "chunk.bin",
                              "--" + boundary +
                                  "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                                  id + ".mp3\"\r\nContent-Length: " + std::to_string(bytes.size()) +
                                  "\r\nContent-Type: audio/mpeg\r\n\r\n" + bytes + "\r\n\r\n--" +
                                  boundary + "--\r\n");
            const auto answer =
                curl("-X POST -u " + shellQuote(kJobUser) + " -H " +
                     shellQuote("Content-Type: multipart/form-data; boundary=" + boundary) +
                     " --data-binary @" + shellQuote((dir_ / "chunk.bin").string()) + " " +
                     shellQuote(absolute(fake_->href("jobChunk") + id) +
                                "?checksum=" + std::to_string(crcOf(bytes))));
            ASSERT_EQ(answer.status, 200) << answer.body;
            // Now reads the answer to the chunk, not the descriptor.
            if (jq("._links | has(\"finish\") | tostring") == "true")
                break;
        }
        EXPECT_EQ(offsets, "0,2000,4000,");
        EXPECT_EQ(fake_->job(id)->bytes, media);
        EXPECT_EQ(send("POST", absolute(fake_->href("jobFinish") + id), kJobUser).status, c.status);
        // A failed finish leaves the job in upload, with its bytes still complete.
        EXPECT_EQ(fake_->job(id)->status,
                  c.status == 200 ? "JOB_UPLOAD_FINISHED" : "JOB_IN_UPLOAD");
    }
}

TEST_F(FakeServiceJobsTest, TheSinkAnswersTheSizeAndCrcOfAWholeFile) {
    // The odd 17 bytes keep the size from being a multiple of a usual buffer size, so the last
    // block is a partial one.
    const std::string file = randomBytes(3 * 1024 * 1024 + 17, 5);
    katest::writeFile(dir_ / "whole.bin", file);
    const auto answer = curl("-X POST -u " + shellQuote(kJobUser) +
                             " -H 'Content-Type: application/octet-stream' --data-binary @" +
                             shellQuote((dir_ / "whole.bin").string()) + " " +
                             shellQuote(absolute(fake_->href("uploadSink"))));
    ASSERT_EQ(answer.status, 200) << answer.body;
    // Python works out length and CRC-32 from the same file, so the expected values do not come
    // from the fake or from crcOf.
    const auto python =
        runCommand(kFakeServiceJobsPython + " -c " +
                   shellQuote("import sys, zlib; d = open(sys.argv[1], 'rb').read(); "
                              "print(len(d), zlib.crc32(d))") +
                   " " + shellQuote((dir_ / "whole.bin").string()));
    // jq() strips the trailing line feed that print leaves in the other output, so it is added
    // back here.
    EXPECT_EQ(jq("\"\\(.size) \\(.crc32)\"") + "\n", python.output);
}

} // namespace
