#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kafake {

using Clock = std::chrono::system_clock;

/// The listeners of a fake service, by the names the recorder and the port file use.
inline constexpr const char* kHttp = "http";
inline constexpr const char* kHttps = "https";
inline constexpr const char* kHttpsWrongHost = "httpsWrongHost";
inline constexpr const char* kHttpsUntrusted = "httpsUntrusted";
inline constexpr const char* kHttpSecond = "httpSecond";
inline constexpr const char* kControl = "control";

/// The application account every fake starts with (test data, not a secret of the program).
inline constexpr const char* kApplicationEmail = "application@fake-service.test";
inline constexpr const char* kApplicationPassword = "fake-application-password";
/// The account `seedDemo` creates.
inline constexpr const char* kDemoEmail = "demo@fake-service.test";
inline constexpr const char* kDemoPassword = "fake-demo-password";

enum class Terms { Missing, Outdated, Valid };
/// "missing", "outdated" or "valid" (the myuser "agbStatus" texts).
const char* termsName(Terms terms);

/// A message waiting for its user.
struct Message {
    /// Part of the message's href; unique within the account.
    std::string id;
    std::string title;
    std::string message;
    /// "YYYY-MM-DDTHH:MM:SS".
    std::string date;
};

/// A transcription language model offered to an account.
struct LanguageModel {
    std::string locale;
    std::string language;
    /// "PRIMARY", "SECONDARY" or another text.
    std::string modelCategory = "PRIMARY";
    bool enabled = true;
};

/// The default options of an account's jobs.
struct JobOptions {
    std::string tsPattern = "#HH:MM:ss-m#";
    std::string tsPlacement = "END_OF_PARAGRAPH";
    std::string pauseType = "FIX";
    std::int64_t pauseThresholdSeconds = 1000;
};

/// An account's minutes; a text left empty is made from its number ("H:MM h").
struct Quota {
    std::int64_t absoluteBalance = 600;
    std::int64_t balance = 600;
    std::int64_t pending = 0;
    std::int64_t totalUsage = 0;
    std::string absoluteBalanceTxt;
    std::string balanceTxt;
    std::string pendingTxt;
    std::string totalUsageTxt;
};

/// A voucher code an account may redeem, and why the service would refuse it.
struct Voucher {
    std::int64_t minutes = 0;
    /// 400 KAE24.
    bool used = false;
    /// Past its end date: 400 KAE22.
    bool expired = false;
    /// Before its start date: 400 KAE25.
    bool notYetValid = false;
};

struct Booking {
    std::string type;
    /// "YYYY-MM-DDTHH:MM:SS".
    std::string bookingDate;
    std::string text;
    std::string createdBy;
    std::int64_t amount = 0;
};

/// An account's postal address.
struct Address {
    std::string street1;
    std::string street2;
    std::string zipCode;
    std::string state;
    std::string country;
    std::string city;
    std::string organization;
};

/// A data-processing agreement of an account.
struct Agreement {
    std::string technicalId;
    std::string dataNature;
    std::string dataSubjects;
    /// "valid" or "cancelled".
    std::string status = "valid";
    std::string dateContract = "2024-05-01";
    /// Times the agreement was sent again.
    unsigned resent = 0;
};

/// A user account of the fake.
struct Account {
    std::string email;
    std::string password;
    bool verified = true;
    Terms terms = Terms::Valid;
    bool cancelled = false;
    std::string firstName = "Erika";
    std::string lastName = "Muster";
    std::string locale = "de";
    /// A credential change waits for a mailed code (202) instead of applying at once (200).
    bool credentialChangeNeedsCode = true;
    /// Credential change requests the account may still make; -1: no limit. At 0 a request is
    /// answered 429 (too many requests).
    int credentialRequestsLeft = -1;
    /// Vouchers the account may still redeem; -1: no limit. At 0 a voucher is refused with 400
    /// KAE26.
    int vouchersLeft = -1;
    /// Pending messages, in the order the messages resource lists them.
    std::vector<Message> messages;
    std::vector<LanguageModel> models = {{"de_DE", "Deutsch", "PRIMARY", true},
                                         {"en_US", "English", "PRIMARY", true}};
    JobOptions defaultOptions;
    Quota quota;
    /// Voucher codes this account may redeem.
    std::map<std::string, Voucher> vouchers;
    std::vector<Booking> bookings;
    std::optional<Address> address;
    std::vector<Agreement> agreements;
    /// The HTML of the agreement template in force; empty: none (creating one answers 503).
    std::string agreementTemplate = "<p>Data-processing agreement of the fake service.</p>";
};

/// A code the fake "mailed" to an account.
struct MailedCode {
    std::string email;
    /// "verification", "passwordReset", "credentialChange" or "cancellation".
    std::string purpose;
    std::string code;
    Clock::time_point time;
};

/// A mailed code still waiting for its use, with what it would apply.
struct PendingCode {
    std::string email;
    /// "verification", "passwordReset", "credentialChange" or "cancellation".
    std::string purpose;
    std::string code;
    bool expired = false;
    /// Wrong codes given for it so far (a credential change locks after three: 429).
    unsigned wrongAttempts = 0;
    /// passwordReset: the new password. credentialChange: the new e-mail and password, "" keeps.
    std::string newEmail;
    std::string newPassword;
};

/// Wrong codes after which a pending credential change answers 429 until a new one is asked.
inline constexpr unsigned kCredentialCodeAttempts = 3;

/// What a test may save and start a fresh fake from: the application account, the accounts and
/// their pending codes.
struct ServiceState {
    std::string applicationEmail;
    std::string applicationPassword;
    std::vector<Account> accounts;
    std::vector<PendingCode> pending;
};

/// One exchange as the recorder keeps it. Header values of Authorization and
/// Proxy-Authorization are kept here, in memory only: the control endpoint masks them and the
/// fake never prints or writes them.
struct RecordedRequest {
    std::uint64_t sequence = 0;
    std::uint64_t connection = 0;
    std::string listener;
    bool tls = false;
    Clock::time_point time;
    std::string method;
    std::string target;
    std::string path;
    std::string rawQuery;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::size_t bodySize = 0;
    /// Why the request could not be read ("" when it was well-formed).
    std::string problem;
    /// The route that served it ("" when none did).
    std::string route;
    /// A scripted fault changed the answer.
    bool faulted = false;
    /// The answer: status 0 when the connection was closed without one.
    int status = 0;
    std::vector<std::pair<std::string, std::string>> responseHeaders;
    std::string responseBody;

    /// The first header of that name (ASCII case-insensitive).
    std::optional<std::string> header(const std::string& name) const;
    std::optional<std::string> responseHeader(const std::string& name) const;
};

/// When a connection of a listener opened and closed.
struct ConnectionRecord {
    std::uint64_t id = 0;
    std::string listener;
    bool tls = false;
    Clock::time_point opened;
    std::optional<Clock::time_point> closed;
};

/// A scripted deviation from the normal answer. Fields that are unset keep the normal answer.
struct Fault {
    std::optional<int> status;
    /// Replace (or add) these answer headers.
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    /// Wait before answering (at most 30 s).
    std::chrono::milliseconds delay{0};
    /// Drop the connection instead of answering.
    bool closeWithoutAnswer = false;
    /// 404 with an HTML page reading "404 - Not Found".
    bool notFoundPage = false;
    /// A body that is not JSON.
    bool notJson = false;
    /// Every member of the JSON answer (outside "_links") gets a value of another type.
    bool wrongMemberTypes = false;
    /// A link the answer leaves out.
    std::string dropLink;
    /// "Retry-After" as an HTTP-date instead of seconds (on every answer that has one).
    bool retryAfterAsDate = false;
    /// A WebSocket upgrade answered 101 with a Sec-WebSocket-Accept that does not match the key.
    bool wrongWebSocketAccept = false;
};

/// One step of what the fake sends on a WebSocket connection, after `delay`.
struct StreamStep {
    enum class Kind {
        /// `text` as one text frame; "{llmId}" in it stands for the llmId of the request.
        Send,
        /// `text` cut into chunk messages of at most `size` bytes each (0: 1,024), plain text or,
        /// with `styles`, each as {"text","styles"}.
        Chunks,
        /// `text` as one message in `size` frames (a text frame and continuation frames).
        Fragments,
        /// A text frame of exactly `size` bytes.
        Oversize,
        /// A ping with `text` as its payload, whatever its length (over 125 bytes it is the
        /// protocol error of a hostile peer).
        Ping,
        /// A ping with `text` as its payload and without the FIN bit: a control frame may not be
        /// fragmented, the protocol error of a hostile peer.
        UnfinishedPing,
        /// A close frame with `closeCode` and `text` as its reason, or with `rawPayload` as it
        /// stands (a one-byte payload, say); then the fake waits for the client's close.
        Close,
        /// The TCP connection ends without a close frame.
        Drop,
    };
    Kind kind = Kind::Send;
    std::chrono::milliseconds delay{0};
    std::string text;
    std::vector<std::string> styles;
    std::size_t size = 0;
    std::optional<int> closeCode;
    std::optional<std::string> rawPayload;
};
using StreamScript = std::vector<StreamStep>;

/// BEGIN_OF_STREAM with the request's llmId, one short chunk without styles, END_OF_STREAM.
StreamScript defaultStreamScript();

/// A WebSocket frame as the recorder keeps it.
struct FrameRecord {
    std::uint64_t connection = 0;
    std::string route;
    bool fromClient = false;
    /// 0 continuation, 1 text, 2 binary, 8 close, 9 ping, 10 pong.
    int opcode = 0;
    bool fin = true;
    std::string payload;
    Clock::time_point time;
};

/// A request a client sent on one of the AI WebSocket routes.
struct StreamRequestRecord {
    std::uint64_t connection = 0;
    std::string route;
    std::string text;
    /// Why it was refused ("" when it was valid and answered by a script).
    std::string problem;
    Clock::time_point time;
};

/// A language model of the AI service as `llms` lists it.
struct Llm {
    std::int64_t id = 1;
    std::string name = "Fake model";
    std::string model = "fake-1";
    /// "DIALOG", "IMPULSE" or "IMPULSE_SHORT".
    std::string type = "DIALOG";
    /// Empty: null.
    std::string category;
    std::string apiVersion = "1";
    std::string status = "ACTIVE";
    std::string systemPrompt;
    std::int64_t connectTimeoutSeconds = 10;
    double temperature = 0.7;
    std::int64_t slot = 1;
    /// Empty: null; else "TOO_SLOW" or another text.
    std::string suspensionStatus;
};

/// The service's rating of a finished transcription.
struct JobQuality {
    std::int64_t grade = 0;
    std::string gradeHeading;
    std::string title;
    std::string detail;
};

/// A transcription job of an account.
struct Job {
    std::string technicalId;
    std::string email;
    /// JOB_IN_UPLOAD, JOB_UPLOAD_FINISHED, JOB_QUEUED, JOB_IN_PROGRESS, TRANSCRIPT_PROVIDED,
    /// TRANSCRIPT_DELIVERED, JOB_ERROR or JOB_CANCELED.
    std::string status = "JOB_IN_UPLOAD";
    std::int64_t fileSize = 0;
    std::int64_t duration = 0;
    std::uint32_t checksum = 0;
    std::string locale;
    JobOptions options;
    std::optional<std::string> wordList;
    std::string encryptionKey;
    /// Empty: the text of the status in the language of the request.
    std::string statusText;
    std::string statusMessage;
    std::string finishedAround = "2024-05-01T15:00:00";
    std::string language;
    bool deletable = true;
    JobQuality quality;
    /// Minutes reserved at creation; taken from the balance once the transcript is provided,
    /// given back when the job is deleted before.
    std::int64_t reservedMinutes = 0;
    bool quotaTaken = false;
    /// The received bytes at their offsets (the file's size), and which ranges arrived.
    std::string bytes;
    std::vector<std::pair<std::int64_t, std::int64_t>> received;
    /// The CRC-32 of bytes [0, crcPrefixEnd) as the chunks arrived in order; -1: out of order.
    std::uint32_t crcPrefix = 0;
    std::int64_t crcPrefixEnd = 0;
    /// The chunk the last descriptor offered (offset, size): the next chunk POST fills it.
    std::optional<std::pair<std::int64_t, std::int64_t>> offered;
    /// The result JSON; empty: the service's default result.
    std::string result;
    bool deleted = false;
};

/// Deviations of the job resources, for the client's error paths. They hold until changed.
struct JobHooks {
    /// Bytes per chunk descriptor (the last chunk is shorter).
    std::int64_t chunkSize = 256 * 1024;
    /// Refuse creations with this status and reason (0: create).
    int refuseStatus = 0;
    std::string refuseReason;
    bool omitTechnicalId = false;
    /// Echo this word list instead of the one sent.
    std::optional<std::string> otherWordList;
    /// The id of the next job created (then cleared): "../x", one with a quote, 65 characters.
    std::string nextTechnicalId;
    /// Answer the n-th chunk POST (counted from 1 over the fake's life or the last hooks set)
    /// with 408, with or without the links of the next step; the chunk is not taken.
    unsigned timeoutOnChunk = 0;
    bool timeoutWithLinks = true;
    /// A descriptor that is wrong: "zeroSize", "negativeOffset", "beyondFile", "over4GiB", or
    /// "sameOffset" (the first chunk offered again after it was taken).
    std::string badDescriptor;
    /// The finish answer links `finish` once more.
    bool extraFinish = false;
    /// The job list: "dropOne" (the last job left out), "emptyArray", "noEmbedded".
    std::string listHook;
    /// The job list's objects carry the creation's checksum, its public key ("encryptionKey").
    bool listChecksum = false;
    bool listKey = false;
    /// The first job object of the job list spoilt, the others as they are: "wrongTypes" (every
    /// member but "_links" of another type), "wrongTypesButId" (the same, "technicalId" kept),
    /// "onlyLinks" (every member but "_links" left out), "notObject" (the number 7 instead).
    std::string listBadJob;
    /// After the n-th chunk POST that was taken (counted like timeoutOnChunk), the next
    /// descriptor offers that chunk once more, as a service does that lost its record of it.
    unsigned reofferChunk = 0;
    /// A deleted job's resource answers 410 instead of 404.
    bool goneAs410 = false;
    /// The result's ciphertext with bytes flipped; a plaintext that is not JSON.
    bool corruptResult = false;
    bool resultNotJson = false;
    /// The status becomes TRANSCRIPT_DELIVERED once the result was fetched.
    bool deliverOnDownload = false;
};

/// When a fault applies: to a route ("" = every route) on every request, or only on the n-th
/// request of that route counted from the moment the rule was added (then once).
struct FaultRule {
    std::string route;
    unsigned nth = 0;
    Fault fault;
};

/// A value of the AI settings resource: a string or an integer.
using ConfigValue = std::variant<std::string, std::int64_t>;

struct Maintenance {
    bool global = false;
    bool aiQuery = false;
    bool aiDialog = false;
    int retryAfterSeconds = 10;
};

struct Options {
    /// Folder for the certificates and keys of the TLS listeners (removed with the fake). Empty:
    /// a fresh private folder below $TMPDIR (or /tmp).
    std::filesystem::path workFolder;
    /// Fixed ports (0: ephemeral) for manual sessions.
    std::map<std::string, unsigned short> ports;
    /// Also start the second HTTP listener (fail-over).
    bool secondHttp = false;
    /// Also start the control endpoint.
    bool control = false;
    /// The file `POST /control/state/save` writes the state to (empty: that call is refused, so
    /// the control endpoint never writes where a caller names).
    std::filesystem::path saveStateTo;
};

/// A fake of the online service on 127.0.0.1 for tests: HTTP and HTTPS listeners, accounts with
/// Basic authentication, HAL answers, maintenance switches, scripted faults and a recorder of
/// everything it received. Its state changes only through these calls and the requests it
/// serves (no timers). All member functions are safe to call from any thread.
class FakeService {
public:
    explicit FakeService(Options options = {});
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // Listeners ------------------------------------------------------------------------------
    /// The port of a listener (kHttp, kHttps, ...), 0 when it does not exist or never ran.
    unsigned short port(const std::string& listener) const;
    /// "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
    std::string url(const std::string& listener) const;
    void stopListener(const std::string& listener);
    /// Starts it (again, on the same port); the second HTTP listener starts on an ephemeral port
    /// at its first start unless a port was fixed. Throws for an unknown name.
    void startListener(const std::string& listener);
    bool listenerRunning(const std::string& listener) const;
    /// `Options::saveStateTo`.
    std::filesystem::path saveStateFile() const;
    /// The certificate of the authority that issued the good and the wrong-host certificates.
    std::filesystem::path authorityFile() const;
    /// The certificate of the authority behind the untrusted listener.
    std::filesystem::path untrustedAuthorityFile() const;

    // Accounts -------------------------------------------------------------------------------
    void setApplicationAccount(const std::string& email, const std::string& password);
    /// Adds or replaces the account of that e-mail.
    void addAccount(const Account& account);
    void seedDemo();
    std::optional<Account> account(const std::string& email) const;
    std::vector<MailedCode> mailedCodes() const;
    /// The last code mailed to that address for that purpose ("" when none).
    std::string lastCode(const std::string& email, const std::string& purpose) const;
    /// The pending codes of that address answer "expired" from now on.
    void expireCodes(const std::string& email);
    /// The codes of that address still waiting for their use.
    std::vector<PendingCode> pendingCodes(const std::string& email) const;
    /// The application account, every account and every pending code.
    ServiceState state() const;
    /// Adds the accounts of `state` (replacing those of the same e-mail) with their pending codes,
    /// and takes its application account when it names one.
    void addState(const ServiceState& state);
    /// Names in myuser PUT are trimmed and their inner runs of spaces collapsed.
    void setNormaliseNames(bool on);

    // AI settings and maintenance --------------------------------------------------------------
    void setConfigValue(const std::string& key, const ConfigValue& value);
    void setMaintenance(const Maintenance& maintenance);
    Maintenance maintenance() const;

    // WebSocket routes and the AI resources ----------------------------------------------------
    /// Answers the next request on that route (any route that upgrades) with `script`; requests
    /// with no script queued get `defaultStreamScript()`.
    void addStreamScript(const std::string& route, const StreamScript& script);
    /// Runs `script` once on the next connection upgraded on that route, before any request.
    void addConnectScript(const std::string& route, const StreamScript& script);
    void clearStreamScripts();
    std::vector<FrameRecord> frames() const;
    std::vector<StreamRequestRecord> streamRequests() const;
    /// The models `llms` lists (those with status ACTIVE, in slot order).
    void setLlms(const std::vector<Llm>& llms);
    std::vector<Llm> llms() const;

    // Transcription jobs -------------------------------------------------------------------
    std::vector<Job> jobs() const;
    std::optional<Job> job(const std::string& technicalId) const;
    /// Moves a job to a status; TRANSCRIPT_PROVIDED takes its reserved minutes from the balance.
    /// Throws std::invalid_argument for an unknown job or status.
    void setJobStatus(const std::string& technicalId, const std::string& status);
    /// The result JSON of one job, or of every job without one of its own (empty id).
    void setJobResult(const std::string& technicalId, const std::string& json);
    void setJobHooks(const JobHooks& hooks);
    JobHooks jobHooks() const;

    // Faults ---------------------------------------------------------------------------------
    void addFault(const FaultRule& rule);
    /// The rule holds back until a request of the route `after` has arrived; requests before it
    /// and that one itself are not counted.
    void addFaultAfter(const std::string& after, const FaultRule& rule);
    void clearFaults();
    /// Gives the route a new href; its old href answers 404 from now on.
    void moveLink(const std::string& route);
    /// The href the route is served at now ("" for an unknown route).
    std::string href(const std::string& route) const;

    // Recorder -------------------------------------------------------------------------------
    std::vector<RecordedRequest> requests() const;
    /// Requests served by each route.
    std::map<std::string, unsigned> counters() const;
    std::vector<ConnectionRecord> connections() const;
    /// Waits until every recorded connection is closed (a client can have read its answer
    /// before the service's worker notes the close); false when `timeout` passed first.
    bool waitUntilConnectionsClosed(std::chrono::milliseconds timeout) const;
    /// Waits until a request of the route has been answered, before any delay its fault adds
    /// (the route's change is made by then); false when `timeout` passed first.
    bool waitForServed(const std::string& route, std::chrono::milliseconds timeout) const;
    void clearRecorder();

    /// Back to the state after construction: accounts, codes, settings, switches, faults,
    /// links and recorder (the listeners keep running on their ports).
    void reset();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

/// The route names of the fake (the rel names under which the root links them, plus "root" and
/// "accessRoot").
std::vector<std::string> routeNames();

} // namespace kafake
