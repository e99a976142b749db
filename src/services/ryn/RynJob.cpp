/*
 * Builds the record of one transcription job from a media file or from saved JSON, writes it back
 * as JSON, and guards its fields for use from several threads. The two builders fill the fields
 * directly, since no other thread has the object yet; afterwards access goes through the job's
 * mutex. Most getters and setters rest on two small templates, one copying a field out, the other
 * storing a value and sending a CHANGED event only when it differs. Saving and loading must agree
 * on member names, and the state names and option texts are each kept in one table used in both
 * directions.
 */
#include "services/ryn/RynJob.h"

#include "files/FileUtils.h"
#include "media/MediaUtils.h"
#include "services/ryn/DtoReading.h"
#include "utils/Converter.h"

#include <jansson.h>
#include <wx/log.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One mebibyte is read at a time. The stop question is asked once per block, so this also sets how
// soon a cancelled checksum ends.
constexpr std::size_t kCrcBlock = 1024 * 1024;

/// A JSON integer member, or `fallback` when missing or of another type.
json_int_t integerMember(const json_t* object, const char* key, json_int_t fallback) {
    // A missing key gives null, which fails the type test like any other type does. A number
    // written as 3.0 is a real for jansson, so it gives the fallback too.
    const json_t* value = json_object_get(object, key);
    return json_is_integer(value) ? json_integer_value(value) : fallback;
}

/// 16 hexadecimal digits from the system's random source.
std::string freshLocalId() {
    // Each of four draws gives four digits from its low 16 bits, lowest digit first: bits ending
    // in 0x1a2b add "b2a1".
    std::random_device source;
    std::string id;
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t bits = source();
        for (int shift = 0; shift < 16; shift += 4)
            id += kDigits[(bits >> shift) & 0xF];
    }
    return id;
}

// These names are stored in the saved records. Renaming one makes older records load as CREATED,
// and a state without an entry would be saved as CREATED.
constexpr std::pair<RynJob::State, const char*> kStateNames[] = {
    {RynJob::State::CREATED, "CREATED"},
    {RynJob::State::IN_UPLOAD, "IN_UPLOAD"},
    {RynJob::State::QUEUED, "QUEUED"},
    {RynJob::State::IN_PROGRESS, "IN_PROGRESS"},
    {RynJob::State::TRANSCRIPT_PROVIDED, "TRANSCRIPT_PROVIDED"},
    {RynJob::State::TRANSCRIPT_DELIVERED, "TRANSCRIPT_DELIVERED"},
    {RynJob::State::CANCELED, "CANCELED"},
    {RynJob::State::ERROR, "ERROR"},
};

} // namespace

// Options ---------------------------------------------------------------------------------

const std::map<RynJobOptions::TsPosition, std::string> RynJobOptions::tsPlacementStrings = {
    {TsPosition::BEGIN_OF_PARAGRAPH, "BEGIN_OF_PARAGRAPH"},
    {TsPosition::END_OF_PARAGRAPH, "END_OF_PARAGRAPH"},
    {TsPosition::BEGIN_AND_END_OF_PARAGRAPH, "BEGIN_AND_END_OF_PARAGRAPH"},
    {TsPosition::NOWHERE, "NOWHERE"},
};

// Searched by value when writing and by text when reading. The texts go into the creation request
// as well as the saved record, so a change affects both.
const std::map<RynJobOptions::PauseType, std::string> RynJobOptions::pauseTypeStrings = {
    {PauseType::FIX, "FIX"},
    {PauseType::DOTS_PER_SECOND, "DOTS_PER_SECOND"},
    {PauseType::NUMBER_PER_SECOND, "NUMBER_PER_SECOND"},
    {PauseType::NONE, "NONE"},
};

RynJobOptions::RynJobOptions(std::string pattern, TsPosition placement, PauseType pause,
                             std::int32_t thresholdMillis)
    : tsPattern(std::move(pattern)), tsPlacement(placement), pauseType(pause),
      pauseTreshhold(thresholdMillis) {}

// Members that are missing or of the wrong type leave the field at its default; the pattern starts
// empty. Unknown texts for placement and pause type become NOWHERE and NONE.
RynJobOptions::RynJobOptions(const json_t* object) : tsPattern() {
    if (const char* pattern = dto::stringMember(object, "tsPattern"))
        tsPattern = pattern;
    if (const char* placement = dto::stringMember(object, "tsPlacement"))
        tsPlacement = stringToTsPosition(placement);
    if (const char* pause = dto::stringMember(object, "pauseType"))
        pauseType = stringToPauseType(pause);
    // The number is stored as read, without unit conversion, and asJsonObject writes it back the
    // same way. A value that does not fit 32 bits is passed over, not cut.
    const json_int_t threshold = integerMember(object, "pauseThresholdSeconds", pauseTreshhold);
    if (threshold >= INT32_MIN && threshold <= INT32_MAX)
        pauseTreshhold = static_cast<std::int32_t>(threshold);
}

// FIX has its own threshold and hides the stored one without changing it: with 5000 stored, this
// gives 3000 under FIX while the JSON still carries 5000.
std::int32_t RynJobOptions::getPauseTreshhold() const {
    return pauseType == PauseType::FIX ? 3000 : pauseTreshhold;
}

std::string RynJobOptions::tsPositionToString(TsPosition value) {
    const auto found = tsPlacementStrings.find(value);
    return found != tsPlacementStrings.end() ? found->second : "NOWHERE";
}

std::string RynJobOptions::pauseTypeToString(PauseType value) {
    const auto found = pauseTypeStrings.find(value);
    return found != pauseTypeStrings.end() ? found->second : "NONE";
}

// The comparison is exact, including case; a text that is not in the table means no time stamps
// position, NOWHERE.
RynJobOptions::TsPosition RynJobOptions::stringToTsPosition(const std::string& name) {
    for (const auto& [value, text] : tsPlacementStrings)
        if (text == name)
            return value;
    return TsPosition::NOWHERE;
}

RynJobOptions::PauseType RynJobOptions::stringToPauseType(const std::string& name) {
    for (const auto& [value, text] : pauseTypeStrings)
        if (text == name)
            return value;
    return PauseType::NONE;
}

// Returns a new reference that the caller must release or hand on, as json_object_set_new does. It
// writes the stored threshold, not the one getPauseTreshhold gives.
json_t* RynJobOptions::asJsonObject() const {
    json_t* object = json_object();
    json_object_set_new(object, "tsPattern", json_string(tsPattern.c_str()));
    json_object_set_new(object, "tsPlacement",
                        json_string(tsPositionToString(tsPlacement).c_str()));
    json_object_set_new(object, "pauseType", json_string(pauseTypeToString(pauseType).c_str()));
    json_object_set_new(object, "pauseThresholdSeconds", json_integer(pauseTreshhold));
    return object;
}

// Checksum --------------------------------------------------------------------------------

void Crc32::update(const char* data, std::size_t size) {
    // The running sum is carried from call to call, so how the data is divided does not change the
    // result.
    uLong crc = value;
    while (size > 0) {
        // zlib takes the length as a uInt, which a larger size_t would overflow. 2.5 GiB in one
        // call are therefore fed as 1, 1 and 0.5 GiB.
        const uInt chunk = static_cast<uInt>(std::min<std::size_t>(size, 1U << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), chunk);
        data += chunk;
        size -= chunk;
    }
    value = static_cast<std::uint32_t>(crc);
}

// Record ----------------------------------------------------------------------------------

RynJob::Quality::Quality(const json_t* object) {
    // A grade outside the 32-bit range is ignored and the default stays.
    const json_int_t read = integerMember(object, "grade", 0);
    if (read >= INT32_MIN && read <= INT32_MAX)
        grade = static_cast<std::int32_t>(read);
    if (const char* text = dto::stringMember(object, "gradeHeading"))
        gradeHeading = text;
    if (const char* text = dto::stringMember(object, "title"))
        title = text;
    if (const char* text = dto::stringMember(object, "detail"))
        detail = text;
}

// Reads the whole file in blocks. A file that cannot be opened gives a fresh Crc32, and so does a
// run that was stopped.
Crc32 RynJob::calcCRC(const std::string& utf8Path, const std::function<bool()>& stopped) {
    Crc32 crc;
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return crc;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<char> block(kCrcBlock);
    for (;;) {
        // Asked before each read. The partial sum is thrown away, so that a stopped run cannot
        // pass for the checksum of the file.
        if (stopped && stopped()) {
            crc = Crc32();
            break;
        }
        const ssize_t got = ::read(fd, block.data(), block.size());
        // A signal arrived before any data was read; this is no end of file, so the read is
        // repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        crc.update(block.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    return crc;
}

// Returns null for whatever rules the file out: not a regular file, no readable length, under one
// second, no checksum or no size. The quick tests come before the checksum, which reads the whole
// file, and the key pair is made only once nothing can refuse the file any more.
std::shared_ptr<RynJob> RynJob::create(const std::wstring& path, const std::string& lang,
                                       const RynJobOptions& options,
                                       const std::function<bool()>& stopped) {
    // Converted explicitly: a wide path must not depend on the process locale.
    const std::string utf8Path = Converter::wstr2str(path);
    const std::filesystem::path file = std::filesystem::u8path(utf8Path);
    if (!FileUtils::isRegularFile(file))
        return nullptr;
    std::optional<int> millis;
    try {
        millis = MediaUtils::getInstance().getMediaLengthMillis(file);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
    // Whole seconds, rounded down: 61500 ms count as 61, and 999 ms as 0, which refuses the file.
    // An unknown length is treated as 0 as well.
    const std::int32_t seconds = millis ? *millis / 1000 : 0;
    if (seconds <= 0)
        return nullptr;
    const Crc32 crc = calcCRC(utf8Path, stopped);
    // Zero stands for "no checksum", as it does in createFromJson.
    if (crc.checksum() == 0)
        return nullptr;
    std::error_code error;
    // With the error code passed in, a file that has vanished since the first test gives null
    // here, not an exception.
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error)
        return nullptr;

    // The technical id stays empty until the service has given one; until then the record is
    // unconfirmed and known by its local id.
    auto job = std::make_shared<RynJob>();
    job->filePath = path;
    job->mediaLengthSeconds = seconds;
    job->fileSize = size;
    job->chkSum = crc.checksum();
    job->lang = lang;
    job->options = options;
    const CryptUtils::KeyPair keys = CryptUtils::createRynKeyPair();
    job->pubKey = keys.pubKey;
    job->privKey = keys.privKey;
    job->state = State::CREATED;
    job->localId = freshLocalId();
    return job;
}

// The lock is held throughout, so the text shows the record at one moment. Address, progress and
// quality are not written; they have to come from a poll again. Flags and optional texts are
// written only when set, and their absence reads back as unset.
std::string RynJob::asJson() const {
    std::lock_guard lock(mutex);
    json_t* object = json_object();
    json_object_set_new(object, "FilePath", json_string(Converter::wstr2str(filePath).c_str()));
    json_object_set_new(object, "TechnicalId", json_string(technicalId.c_str()));
    json_object_set_new(object, "MediaLength", json_integer(mediaLengthSeconds));
    json_object_set_new(object, "FileSize", json_integer(static_cast<json_int_t>(fileSize)));
    json_object_set_new(object, "ChkSum", json_integer(static_cast<json_int_t>(chkSum)));
    // Both keys are stored in base64 and decoded again on loading. The text therefore contains the
    // private key, without which the job's result cannot be read.
    json_object_set_new(object, "PubKey", json_string(CryptUtils::encodeBase64(pubKey).c_str()));
    json_object_set_new(object, "PrivKey", json_string(CryptUtils::encodeBase64(privKey).c_str()));
    json_object_set_new(object, "Options", options.asJsonObject());
    if (!wordList.empty())
        json_object_set_new(object, "WordList", json_string(wordList.c_str()));
    json_object_set_new(object, "State", json_string(stateName(state)));
    if (!localId.empty())
        json_object_set_new(object, "LocalId", json_string(localId.c_str()));
    if (!deliveredTo.empty())
        json_object_set_new(object, "DeliveredTo", json_string(deliveredTo.c_str()));
    if (adopted)
        json_object_set_new(object, "Adopted", json_true());
    if (!notJobs.empty()) {
        json_t* ids = json_array();
        for (const std::string& id : notJobs)
            json_array_append_new(ids, json_string(id.c_str()));
        json_object_set_new(object, "NotJobs", ids);
    }
    if (creationStopped)
        json_object_set_new(object, "CreationStopped", json_true());
    std::string text = Converter::json2str(object);
    // Releases the whole tree, nested options and id list included, since each was handed over to
    // the object.
    json_decref(object);
    return text;
}

// Only a text that is no JSON object is refused, with null. Within an object each member is read
// on its own, and a bad one costs no more than its own value.
std::shared_ptr<RynJob> RynJob::createFromJson(const std::string& json) {
    json_t* parsed = json_loadb(json.data(), json.size(), 0, nullptr);
    if (!json_is_object(parsed)) {
        // The text may be valid JSON of another kind, such as an array, which still has to be
        // released; a parse error leaves null.
        if (parsed != nullptr)
            json_decref(parsed);
        wxLogWarning("A transcription job is no JSON object: ignored");
        return nullptr;
    }
    auto job = std::make_shared<RynJob>();
    if (const char* text = dto::stringMember(parsed, "FilePath"))
        job->filePath = Converter::str2wstr(text);
    const json_int_t size = integerMember(parsed, "FileSize", 0);
    job->fileSize = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    // Out-of-range numbers become 0 before the cast could cut them. For the checksum below,
    // 4294967297 would be cut to 1 and look like a real sum; it gives 0 instead.
    const json_int_t length = integerMember(parsed, "MediaLength", 0);
    job->mediaLengthSeconds =
        length > 0 && length <= INT32_MAX ? static_cast<std::int32_t>(length) : 0;
    const json_int_t sum = integerMember(parsed, "ChkSum", 0);
    job->chkSum = sum > 0 && sum <= UINT32_MAX ? static_cast<std::uint32_t>(sum) : 0;
    if (const char* text = dto::stringMember(parsed, "TechnicalId"))
        job->technicalId = text;
    if (const char* text = dto::stringMember(parsed, "WordList"))
        job->wordList = text;
    if (const char* text = dto::stringMember(parsed, "PubKey"))
        job->pubKey = CryptUtils::decodeBase64(text);
    if (const char* text = dto::stringMember(parsed, "PrivKey"))
        job->privKey = CryptUtils::decodeBase64(text);
    if (const json_t* options = json_object_get(parsed, "Options"); json_is_object(options))
        job->options = RynJobOptions(options);
    // A state name that is not in the table loads as CREATED.
    if (const char* text = dto::stringMember(parsed, "State"))
        job->state = stateOfName(text).value_or(State::CREATED);
    if (const char* text = dto::stringMember(parsed, "LocalId"))
        job->localId = text;
    if (const char* text = dto::stringMember(parsed, "DeliveredTo"))
        job->deliveredTo = text;
    // Only a JSON true counts; a 1 or the text "true" leaves the flag unset.
    job->adopted = json_is_true(json_object_get(parsed, "Adopted"));
    job->creationStopped = json_is_true(json_object_get(parsed, "CreationStopped"));
    // Bounded like the record itself: ids of the service's form only, a few of them.
    const json_t* ids = json_object_get(parsed, "NotJobs");
    // The array test sits in the loop condition, so a missing list simply gives no rounds. The
    // bound counts positions, not accepted ids: of 70 entries the first 64 are looked at, and a
    // non-string among them uses up its place.
    for (std::size_t i = 0; json_is_array(ids) && i < json_array_size(ids) && i < 64; ++i)
        if (const json_t* id = json_array_get(ids, i); json_is_string(id))
            job->notJobs.emplace_back(json_string_value(id));
    json_decref(parsed);
    return job;
}

// Comparing first keeps repeated polls with unchanged values from causing events. The event is
// sent with the mutex still held, so other threads see the new value only after the notification
// call has returned.
template <class T> void RynJob::change(T& field, const T& value) {
    std::lock_guard lock(mutex);
    if (field == value)
        return;
    field = value;
    notifyRynJobEvent(RynJobEvent::CHANGED);
}

// The result is a copy made under the lock; a reference would be read after the lock is gone. Two
// getters called in a row may still see the record before and after a change.
template <class T> T RynJob::read(const T& field) const {
    std::lock_guard lock(mutex);
    return field;
}

std::wstring RynJob::getFilePath() const {
    return read(filePath);
}
void RynJob::setFilePath(const std::wstring& value) {
    change(filePath, value);
}
std::string RynJob::getLang() const {
    return read(lang);
}
// Stored without a CHANGED event, as are the finishing time, state message, state text, localized
// language, options, quality and local id. Code that shows these must not wait for an event of
// their own.
void RynJob::setLang(const std::string& value) {
    std::lock_guard lock(mutex);
    lang = value;
}
std::string RynJob::getWordList() const {
    return read(wordList);
}
void RynJob::setWordList(const std::string& value) {
    change(wordList, value);
}
std::string RynJob::getTechnicalId() const {
    return read(technicalId);
}
// An empty value makes the record unconfirmed again, which is how a failed adoption is taken back.
void RynJob::setTechnicalId(const std::string& value) {
    change(technicalId, value);
}
std::string RynJob::getIsoFinishedAroundDateTime() const {
    return read(isoFinishedAroundDateTime);
}
void RynJob::setIsoFinishedAroundDateTime(const std::string& value) {
    std::lock_guard lock(mutex);
    isoFinishedAroundDateTime = value;
}
std::int32_t RynJob::getMediaLengthSeconds() const {
    return read(mediaLengthSeconds);
}
void RynJob::setMediaLengthSeconds(std::int32_t value) {
    change(mediaLengthSeconds, value);
}
std::uint64_t RynJob::getFileSize() const {
    return read(fileSize);
}
void RynJob::setFileSize(std::uint64_t value) {
    change(fileSize, value);
}
std::uint32_t RynJob::getChkSum() const {
    return read(chkSum);
}
void RynJob::setChkSum(const Crc32& crc) {
    change(chkSum, crc.checksum());
}
RynJob::State RynJob::getState() const {
    return read(state);
}
void RynJob::setState(State value) {
    change(state, value);
}

// A text that is not in the table leaves the state alone. Both JOB_UPLOAD_FINISHED and JOB_QUEUED
// mean QUEUED, so the step from one to the other sends no event.
void RynJob::setStateByKaRecJobState(const std::string& text) {
    static const std::pair<const char*, State> kStates[] = {
        {"JOB_CANCELED", State::CANCELED},
        {"JOB_IN_UPLOAD", State::IN_UPLOAD},
        {"JOB_UPLOAD_FINISHED", State::QUEUED},
        {"JOB_QUEUED", State::QUEUED},
        {"JOB_IN_PROGRESS", State::IN_PROGRESS},
        {"JOB_ERROR", State::ERROR},
        {"TRANSCRIPT_PROVIDED", State::TRANSCRIPT_PROVIDED},
        {"TRANSCRIPT_DELIVERED", State::TRANSCRIPT_DELIVERED},
    };
    for (const auto& [name, value] : kStates)
        if (text == name) {
            // Held over test and change, so that a setDelivered on another thread cannot slip in
            // between and be overwritten by a late "provided". Other states, JOB_ERROR for one, do
            // replace a delivered state.
            std::lock_guard lock(mutex);
            // The service may go on saying "provided" after a take-over here.
            if (state == State::TRANSCRIPT_DELIVERED && value == State::TRANSCRIPT_PROVIDED)
                return;
            if (state != value) {
                state = value;
                notifyRynJobEvent(RynJobEvent::CHANGED);
            }
            return;
        }
}

const char* RynJob::stateName(State value) {
    for (const auto& [state, name] : kStateNames)
        if (state == value)
            return name;
    return "CREATED";
}

// An unknown name gives no value, which leaves the choice of a fallback to the caller.
std::optional<RynJob::State> RynJob::stateOfName(const std::string& name) {
    for (const auto& [state, text] : kStateNames)
        if (name == text)
            return state;
    return std::nullopt;
}

std::wstring RynJob::getStateMessage() const {
    return read(stateMessage);
}
void RynJob::setStateMessage(const std::wstring& value) {
    std::lock_guard lock(mutex);
    stateMessage = value;
}
std::wstring RynJob::getStateText() const {
    return read(stateText);
}
void RynJob::setStateText(const std::wstring& value) {
    std::lock_guard lock(mutex);
    stateText = value;
}
std::wstring RynJob::getLocalizedLanguage() const {
    return read(localizedLanguage);
}
void RynJob::setLocalizedLanguage(const std::wstring& value) {
    std::lock_guard lock(mutex);
    localizedLanguage = value;
}
bool RynJob::isDeletable() const {
    return read(deletable);
}
void RynJob::setDeletable(bool value) {
    change(deletable, value);
}
std::string RynJob::getUri() const {
    return read(uri);
}
void RynJob::setUri(const std::string& value) {
    change(uri, value);
}
std::string RynJob::getPubKey() const {
    return read(pubKey);
}
std::string RynJob::getPrivKey() const {
    return read(privKey);
}

// Both halves change under one lock with one event, so asJson never writes a mixed pair. Callers
// using the two separate getters have no such promise.
void RynJob::setKeys(const CryptUtils::KeyPair& keys) {
    std::lock_guard lock(mutex);
    if (pubKey == keys.pubKey && privKey == keys.privKey)
        return;
    pubKey = keys.pubKey;
    privKey = keys.privKey;
    notifyRynJobEvent(RynJobEvent::CHANGED);
}

RynJobOptions RynJob::getOptions() const {
    return read(options);
}
void RynJob::setOptions(const RynJobOptions& value) {
    std::lock_guard lock(mutex);
    options = value;
}
RynJob::Quality RynJob::getQuality() const {
    return read(quality);
}
void RynJob::setQuality(const Quality& value) {
    std::lock_guard lock(mutex);
    quality = value;
}
std::uint32_t RynJob::getProgressPercent() const {
    return read(progressPercent);
}
// Equal percentages send nothing: 41 after 41 is silent, 42 is told.
void RynJob::setProgressPercent(std::uint32_t value) {
    change(progressPercent, value);
}
std::string RynJob::getLocalId() const {
    return read(localId);
}
void RynJob::setLocalId(const std::string& value) {
    std::lock_guard lock(mutex);
    localId = value;
}
std::string RynJob::getDeliveredTo() const {
    return read(deliveredTo);
}
void RynJob::setDelivered(const std::string& textTitle) {
    {
        // The title is stored before the state changes, so whoever hears of the delivery finds it.
        // The block gives the mutex back because setState takes it itself. For a job already
        // delivered the title is replaced without an event.
        std::lock_guard lock(mutex);
        deliveredTo = textTitle;
    }
    setState(State::TRANSCRIPT_DELIVERED);
}

bool RynJob::isAdopted() const {
    return read(adopted);
}

// Set when an unconfirmed record is matched with a job of the service's list, and cleared when
// that job turns out to be another's.
void RynJob::setAdopted(bool value) {
    change(adopted, value);
}

std::vector<std::string> RynJob::getNotJobs() const {
    return read(notJobs);
}

// Remembers a job this record was found not to be, so that the matching passes it by from then on.
// A repeated id is dropped. No event is sent, and the id reaches the disk only with the next save.
void RynJob::addNotJob(const std::string& id) {
    std::lock_guard lock(mutex);
    if (std::find(notJobs.begin(), notJobs.end(), id) == notJobs.end())
        notJobs.push_back(id);
}

bool RynJob::isCreationStopped() const {
    return read(creationStopped);
}

// The flag is part of the saved record, so a creation the user cancelled stays cancelled after a
// restart and resumeJobs does not start its upload.
void RynJob::setCreationStopped(bool value) {
    change(creationStopped, value);
}
