#pragma once

#include "files/CryptUtils.h"
#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

typedef struct json_t json_t;

// Thread-safe: the service's workers change jobs (and so notify) while the GUI thread connects.
KA_THREAD_SAFE_SIGNAL_HUB(RynJobEvent);

/// The transcript options of a job: they go to the service with the job and to the importer of
/// its result.
class RynJobOptions {
public:
    enum class TsPosition : std::int32_t {
        BEGIN_OF_PARAGRAPH = 0,
        END_OF_PARAGRAPH = 1,
        BEGIN_AND_END_OF_PARAGRAPH = 2,
        NOWHERE = 3,
    };
    enum class PauseType : std::int32_t {
        FIX = 0,
        DOTS_PER_SECOND = 1,
        NUMBER_PER_SECOND = 2,
        NONE = 3,
    };

    /// The name of each value, its enumerator's name.
    static const std::map<TsPosition, std::string> tsPlacementStrings;
    static const std::map<PauseType, std::string> pauseTypeStrings;

    RynJobOptions() = default;
    RynJobOptions(std::string pattern, TsPosition placement, PauseType pause,
                  std::int32_t thresholdMillis);
    /// From the object `asJsonObject` writes. Members that are missing or of another type keep
    /// the defaults (the pattern: empty).
    explicit RynJobOptions(const json_t* object);

    const std::string& getTsPattern() const { return tsPattern; }
    void setTsPattern(const std::string& value) { tsPattern = value; }
    TsPosition getTsPlacement() const { return tsPlacement; }
    void setTsPlacement(TsPosition value) { tsPlacement = value; }
    PauseType getPauseType() const { return pauseType; }
    void setPauseType(PauseType value) { pauseType = value; }
    /// 3000 for fixed pause marks, else the stored threshold in milliseconds.
    std::int32_t getPauseTreshhold() const;
    void setPauseTreshhold(std::int32_t millis) { pauseTreshhold = millis; }
    /// The stored threshold, whatever the pause type.
    std::int32_t getStoredPauseTreshhold() const { return pauseTreshhold; }

    /// "NOWHERE" / "NONE" for a value outside the map.
    static std::string tsPositionToString(TsPosition value);
    static std::string pauseTypeToString(PauseType value);
    /// Exact, case-sensitive; no match gives NOWHERE / NONE.
    static TsPosition stringToTsPosition(const std::string& name);
    static PauseType stringToPauseType(const std::string& name);

    /// A new object (the caller owns it): "tsPattern", "tsPlacement", "pauseType" and
    /// "pauseThresholdSeconds" (which holds the stored threshold in milliseconds).
    json_t* asJsonObject() const;

    bool operator==(const RynJobOptions& other) const = default;

private:
    std::string tsPattern = "#HH:MM:ss-m#";
    TsPosition tsPlacement = TsPosition::END_OF_PARAGRAPH;
    PauseType pauseType = PauseType::FIX;
    std::int32_t pauseTreshhold = 1000;
};

/// The running CRC-32 (zlib's polynomial) of a file.
class Crc32 {
public:
    void update(const char* data, std::size_t size);
    std::uint32_t checksum() const { return value; }

private:
    std::uint32_t value = 0;
};

/// The client-side record of one transcription job: the media file, the job's identity at the
/// service, what the service last reported, the job's key pair and the transcript options.
/// Every accessor locks the record and may be called from any thread. The signalling setters
/// raise CHANGED only when the value changed, while still holding the lock: a slot must not call
/// back into the same record.
class RynJob : public RynJobEventObserveable {
public:
    enum class State : std::int32_t {
        CREATED = 0,
        IN_UPLOAD = 3,
        QUEUED = 4,
        IN_PROGRESS = 5,
        TRANSCRIPT_PROVIDED = 6,
        TRANSCRIPT_DELIVERED = 7,
        CANCELED = 8,
        ERROR = 9,
    };

    struct Quality {
        Quality() = default;
        /// Reads "grade", "gradeHeading", "title" and "detail" where present and of their type.
        explicit Quality(const json_t* object);
        std::int32_t grade = 0;
        std::string gradeHeading;
        std::string title;
        std::string detail;
        bool operator==(const Quality& other) const = default;
    };

    RynJob() = default;
    RynJob(const RynJob&) = delete;
    RynJob& operator=(const RynJob&) = delete;

    /// The record of a media file, or null: not a regular file, no length of a second or more,
    /// a checksum of 0 (empty or unreadable), or no size. Makes a fresh key pair.
    /// `stopped`, when given, is asked between the checksum's blocks: true gives null.
    static std::shared_ptr<RynJob> create(const std::wstring& path, const std::string& lang,
                                          const RynJobOptions& options,
                                          const std::function<bool()>& stopped = {});
    /// CRC-32 over the whole file, read in blocks of 1 MiB. A file that cannot be opened gives
    /// 0; a read error stops with what was read so far. `stopped`, when given, is asked before
    /// each block; once it says true the result is 0 (an empty calculator).
    static Crc32 calcCRC(const std::string& utf8Path, const std::function<bool()>& stopped = {});
    /// The record of `asJson`'s text, or null when the text is no JSON object. Members of
    /// another type than written are left at their initial values.
    static std::shared_ptr<RynJob> createFromJson(const std::string& json);
    /// The persistent form: "FilePath", "TechnicalId", "MediaLength", "FileSize", "ChkSum",
    /// "PubKey", "PrivKey" (both Base64 without line breaks), "Options", "State" (the state's
    /// name) and, when not empty, "WordList", "LocalId" and "DeliveredTo". A record without
    /// "State" (written before it was kept) reads as CREATED, the service's next answer sets it.
    std::string asJson() const;
    /// The name of a state as the record keeps it ("TRANSCRIPT_DELIVERED"); the state of a
    /// name, or nothing for an unknown one.
    static const char* stateName(State value);
    static std::optional<State> stateOfName(const std::string& name);

    std::wstring getFilePath() const;
    void setFilePath(const std::wstring& value);
    std::string getLang() const;
    void setLang(const std::string& value);
    std::string getWordList() const;
    void setWordList(const std::string& value);
    std::string getTechnicalId() const;
    void setTechnicalId(const std::string& value);
    std::string getIsoFinishedAroundDateTime() const;
    void setIsoFinishedAroundDateTime(const std::string& value);
    std::int32_t getMediaLengthSeconds() const;
    void setMediaLengthSeconds(std::int32_t value);
    std::uint64_t getFileSize() const;
    void setFileSize(std::uint64_t value);
    std::uint32_t getChkSum() const;
    void setChkSum(const Crc32& crc);
    State getState() const;
    void setState(State value);
    /// Maps the service's job state text (exact case); any other text changes nothing. A job
    /// delivered here stays delivered when the service still reports its transcript provided.
    void setStateByKaRecJobState(const std::string& text);
    std::wstring getStateMessage() const;
    void setStateMessage(const std::wstring& value);
    std::wstring getStateText() const;
    void setStateText(const std::wstring& value);
    std::wstring getLocalizedLanguage() const;
    void setLocalizedLanguage(const std::wstring& value);
    bool isDeletable() const;
    void setDeletable(bool value);
    std::string getUri() const;
    void setUri(const std::string& value);
    /// Base64 of the X.509 public key DER in lines of 72 characters.
    std::string getPubKey() const;
    /// The PKCS #8 private key DER bytes.
    std::string getPrivKey() const;
    void setKeys(const CryptUtils::KeyPair& keys);
    RynJobOptions getOptions() const;
    void setOptions(const RynJobOptions& value);
    Quality getQuality() const;
    void setQuality(const Quality& value);
    std::uint32_t getProgressPercent() const;
    void setProgressPercent(std::uint32_t value);
    /// The record's own name before the service gives the job an id: 16 hexadecimal digits
    /// made with the key pair (empty for records made otherwise).
    std::string getLocalId() const;
    void setLocalId(const std::string& value);
    /// The title of the text the job's result was taken over into (empty: not taken over here).
    /// Set on a record that was adopted from the unconfirmed records (never confirmed by its
    /// creation's answer): a result its key cannot open says the job was sent from elsewhere.
    bool isAdopted() const;
    void setAdopted(bool value);
    /// The ids of the service's jobs this record was found not to be; an adoption passes them by.
    std::vector<std::string> getNotJobs() const;
    void addNotJob(const std::string& id);
    /// Set when the user cancelled the job's creation while the service's answer was on its
    /// way: a job the service made anyway is listed to be deleted, never uploaded.
    bool isCreationStopped() const;
    void setCreationStopped(bool value);
    std::string getDeliveredTo() const;
    /// Marks the job delivered into the text titled `textTitle` (UTF-8).
    void setDelivered(const std::string& textTitle);

private:
    /// Stores `value` in `field` and raises CHANGED when it differed.
    template <class T> void change(T& field, const T& value);
    template <class T> T read(const T& field) const;

    mutable std::mutex mutex;
    std::wstring filePath;
    std::string lang;
    std::string wordList;
    std::string technicalId;
    std::string isoFinishedAroundDateTime;
    std::int32_t mediaLengthSeconds = 0;
    std::uint64_t fileSize = 0;
    std::uint32_t chkSum = 0;
    State state = State::CREATED;
    std::wstring stateMessage;
    std::wstring stateText;
    std::wstring localizedLanguage;
    bool deletable = true;
    std::string uri;
    std::string pubKey;
    std::string privKey;
    RynJobOptions options;
    Quality quality;
    std::uint32_t progressPercent = 0;
    std::string localId;
    std::string deliveredTo;
    bool adopted = false;
    std::vector<std::string> notJobs;
    bool creationStopped = false;
};
