// The local job store of the service client: one encrypted file per job in the account's folder.

#include "services/ryn/RynJobStore.h"

#include "files/CryptUtils.h"
#include "files/FileUtils.h"
#include "files/SecretValue.h"
#include "services/Credentials.h"
#include "services/ryn/RynClientEvents.h"
#include "services/ryn/RynJob.h"
#include "services/ryn/RynLog.h"
#include "uitexts/UiTexts.h"
#include "utils/AsciiCase.h"
#include "utils/Converter.h"

#include <wx/string.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kJobExtension = ".rynj";
/// Records written before the creation request are named by their local id after this.
constexpr const char* kLocalPrefix = "local-";

/// The password as a string that wipes itself.
struct PasswordText {
    explicit PasswordText(const SecretValue& value) : text(value.view()) {}
    ~PasswordText() { SecretValue::wipe(text); }
    // A copy would be one more plain password in memory.
    PasswordText(const PasswordText&) = delete;
    PasswordText& operator=(const PasswordText&) = delete;
    std::string text;
};

/// The job files of a folder: regular files named `<valid id>.rynj` exactly.
std::vector<fs::path> jobFilesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    // A missing or unreadable folder sets `ec` instead of throwing, and the loop ends with what
    // was found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != kJobExtension || !it->is_regular_file(ec))
            continue;
        // The stem loses only the last extension: `ab-1.rynj` gives `ab-1` and passes, `a.b.rynj`
        // gives `a.b` and fails on the dot. Names with the local prefix pass too, so callers must
        // tell the two kinds apart.
        if (RynJobStore::isValidTechnicalId(path.stem().string()))
            found.push_back(path);
    }
    // Directory order is unspecified; sorting by path gives the callers a stable order.
    std::sort(found.begin(), found.end());
    return found;
}

std::optional<std::string> readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The inner parentheses keep this from being parsed as a function declaration. An empty file
    // gives an empty string, not nullopt.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return text;
}

/// The error of a count of job files, with its texts from the table.
KaRestError jobFilesError(const wxString& title, const wxString& text, std::size_t count) {
    // Only a text that holds %d is formatted, any other is taken as it stands. The cast is needed
    // because %d expects an int, not a size_t.
    const wxString message =
        text.Contains("%d") ? wxString::Format(text, static_cast<int>(count)) : text;
    return KaRestError(-1, Converter::wxstr2kastr(title), Converter::wxstr2kastr(message),
                       u"KACE00");
}

/// A subfolder of `folder` for the files of a store that no longer opens: "kept", "kept-2", ...
fs::path freeKeptFolder(const fs::path& folder) {
    std::error_code ec;
    fs::path candidate = folder / RynJobStore::kKeptJobsFolder;
    // With "kept" and "kept-2" present the result is "kept-3". An error in `exists` reads as false
    // and ends the loop too; the caller's rename then shows the trouble.
    for (int n = 2; fs::exists(candidate, ec); ++n)
        candidate = folder / (std::string(RynJobStore::kKeptJobsFolder) + "-" + std::to_string(n));
    return candidate;
}

/// The file name of a record before the service named the job.
std::string localFileName(const std::string& localId) {
    // The stem has to pass `isValidTechnicalId`, or `jobFilesIn` would not find the file again: 6
    // characters of prefix and the 16 digits of a local id make 22, within the limit of 64.
    return std::string(kLocalPrefix) + localId + kJobExtension;
}

} // namespace

RynJobStore::RynJobStore(RynClientEvents& client, CredentialsProvider& credentials,
                         std::function<fs::path()> folder)
    : events(client), credentialsProvider(credentials), jobFolder(std::move(folder)) {}

RynJobStore::~RynJobStore() = default;

// The id becomes a file name, so it may hold only ASCII letters, digits, '_' and '-', 1 to 64 of
// them. Without separators and dots, an id such as "../x" cannot lead out of the account's folder.
bool RynJobStore::isValidTechnicalId(const std::string& id) {
    if (id.empty() || id.size() > 64)
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        // `isalnum` is undefined for negative values, hence the cast; the test against 0x80 keeps
        // out letters that only some locales know.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x80 && (std::isalnum(u) != 0 || c == '_' || c == '-');
    });
}

fs::path RynJobStore::accountJobFolder(const fs::path& jobFolder, std::string_view email) {
    // Lower-cased before hashing, so that the same account typed with other capitals finds the
    // same folder.
    return jobFolder / CryptUtils::hash(ascii::lower(std::string(email)));
}

// Gives the path under the service's id, else under the local id, else an empty path, which the
// callers take as nothing to do. It is also empty without stored credentials or a root folder. It
// takes no store lock.
fs::path RynJobStore::getJobFilePath(const RynJob& job) const {
    const std::string id = job.getTechnicalId();
    const std::string localId = job.getLocalId();
    const std::optional<Credentials> stored = credentialsProvider.getUserCredentials();
    const fs::path root = jobFolder();
    if (!stored || root.empty())
        return {};
    const fs::path account = accountJobFolder(root, stored->getUser());
    if (isValidTechnicalId(id))
        return account / (id + kJobExtension);
    // The local name is only for a record whose service id is still empty; an id that is present
    // but invalid does not fall back to it.
    if (!id.empty() || !isValidTechnicalId(localId))
        return {};
    return account / localFileName(localId);
}

// The caller must hold `mutex`. Returns the key of the stored account's folder, opening the store
// only when that folder is not the one already open, or null when there are no usable credentials
// or the store does not open. The pointer belongs to the store and is good only while the lock is
// held, since a reset or a change of account destroys the key.
const JobStoreKey* RynJobStore::openLocked() {
    const std::optional<Credentials> stored = credentialsProvider.getUserCredentials();
    const fs::path root = jobFolder();
    if (!stored || !stored->isOk() || root.empty())
        return nullptr;
    const fs::path wanted = accountJobFolder(root, stored->getUser());
    // Only the folder is compared: a new password alone does not drop the open key, `move`
    // re-wraps it instead.
    if (key && folder == wanted)
        return key.get();
    // Dropped before the attempt, so that a failure below leaves no key of another account in
    // place.
    key.reset();
    folder.clear();
    const PasswordText password(stored->getPassword());
    std::optional<JobStoreKey> opened;
    JobStoreKey::OpenStatus status = JobStoreKey::open(wanted, password.text, opened);
    if (status == JobStoreKey::OpenStatus::WrongPassword) {
        // The password was reset at the service: the files wait, moved aside, for the previous
        // password, and a new store starts.
        const fs::path kept = freeKeptFolder(wanted);
        std::error_code ec;
        fs::create_directory(kept, ec);
        fs::permissions(kept, fs::perms::owner_all, ec);
        std::size_t moved = 0;
        // The record goes first: if it cannot be moved, no job file has left its place and they
        // all stay beside the record that opens them.
        fs::rename(wanted / JobStoreKey::recordFileName, kept / JobStoreKey::recordFileName, ec);
        if (ec) {
            logRynClientLine("The job store record cannot be moved aside: " + ec.message());
            return nullptr;
        }
        for (const fs::path& file : jobFilesIn(wanted)) {
            fs::rename(file, kept / file.filename(), ec);
            if (!ec)
                ++moved;
        }
        // The folder has no record any more, so this second attempt starts a new store under the
        // current password.
        status = JobStoreKey::open(wanted, password.text, opened);
        if (moved > 0)
            events.recordLocalError(RynEvent::KAREC_ERROR,
                                    jobFilesError(uiText("RYN_JOBS_KEPT_TITLE"),
                                                  uiText("RYN_JOBS_KEPT_MESSAGE"), moved));
    }
    if (status != JobStoreKey::OpenStatus::Ok) {
        // A damaged record or an unusable folder: nothing is written over it.
        logRynClientLine("The job store cannot be opened");
        // The flag is shared with `readAll` and cleared by `reset`, so repeated attempts in
        // between do not repeat the message.
        if (!reported) {
            reported = true;
            events.recordLocalError(RynEvent::KAREC_ERROR,
                                    jobFilesError(uiText("RYN_JOB_STORE_UNREADABLE_TITLE"),
                                                  uiText("RYN_JOB_STORE_UNREADABLE_MESSAGE"), 0));
        }
        return nullptr;
    }
    // `key` and `folder` are set together, because the shortcut above trusts the key to belong to
    // `folder`.
    key = std::make_unique<JobStoreKey>(std::move(*opened));
    folder = wanted;
    return key.get();
}

void RynJobStore::open() {
    std::lock_guard lock(mutex);
    // The result can be dropped: the operations that need the key call `openLocked` again
    // themselves.
    openLocked();
}

bool RynJobStore::saveJob(const std::shared_ptr<RynJob>& job) {
    if (!job)
        return false;
    const fs::path target = getJobFilePath(*job);
    if (target.empty())
        return false;
    std::lock_guard lock(mutex);
    const JobStoreKey* opened = openLocked();
    if (opened == nullptr)
        return false;
    std::string json = job->asJson();
    const bool written = FileUtils::writeBytesPrivate(opened->encrypt(json), target);
    // The text holds the job's private key, so it is wiped before the outcome of the write is
    // looked at.
    SecretValue::wipe(json);
    if (!written) {
        logRynClientLine("A job file could not be written");
        return false;
    }
    // The record under its local name held the key until the service's id was on disk.
    const std::string localId = job->getLocalId();
    if (!job->getTechnicalId().empty() && isValidTechnicalId(localId)) {
        // A file that is already gone is no error, so later saves of the same job may pass here
        // again.
        std::error_code ec;
        fs::remove(target.parent_path() / localFileName(localId), ec);
    }
    return true;
}

// Sorts the account's job files into confirmed records, unconfirmed records and a count of
// unreadable ones, which stay on disk untouched. A store that does not open gives an empty result.
RynJobStore::Read RynJobStore::readAll() {
    std::lock_guard lock(mutex);
    Read read;
    const JobStoreKey* opened = openLocked();
    if (opened == nullptr)
        return read;
    std::size_t unreadable = 0;
    for (const fs::path& file : jobFilesIn(folder)) {
        const std::optional<std::string> text = readWhole(file);
        std::string json;
        std::shared_ptr<RynJob> job;
        if (text && opened->decrypt(*text, json) == JobStoreKey::DecryptStatus::Ok)
            job = RynJob::createFromJson(json);
        SecretValue::wipe(json);
        // The file name must match as well: a renamed copy of an unconfirmed record fails here
        // and, its service id being empty, counts as unreadable below.
        if (job && job->getTechnicalId().empty() && isValidTechnicalId(job->getLocalId()) &&
            file.filename() == localFileName(job->getLocalId())) {
            // Written before a creation that never got its answer: the key stays on disk until
            // the service's job list shows the job it stands for.
            logRynClientLine("A job record without the service's id is kept: " +
                             file.filename().string());
            read.unconfirmed.push_back(std::move(job));
            // `job` has been moved from, so the check below would count it as unreadable.
            continue;
        }
        if (!job || !isValidTechnicalId(job->getTechnicalId())) {
            ++unreadable;
            continue;
        }
        read.records.push_back(std::move(job));
    }
    // Runs with `mutex` held, so neither it nor `vanishedJobFiles` may lock.
    purgeVanishedJobFiles();
    if (unreadable > 0 && !reported) {
        reported = true;
        events.recordLocalError(RynEvent::KAREC_ERROR,
                                jobFilesError(uiText("RYN_JOBS_UNREADABLE_TITLE"),
                                              uiText("RYN_JOBS_UNREADABLE_MESSAGE"), unreadable));
    }
    return read;
}

void RynJobStore::deleteJobFile(const std::shared_ptr<RynJob>& job) {
    if (!job)
        return;
    const fs::path target = getJobFilePath(*job);
    if (target.empty())
        return;
    std::error_code ec;
    if (const std::string localId = job->getLocalId(); isValidTechnicalId(localId))
        fs::remove(target.parent_path() / localFileName(localId), ec);
    // For a record without a service id this is the file just removed. Removing a missing file
    // sets no error, so only a real failure gets past the next check.
    fs::remove(target, ec);
    if (!ec)
        return;
    const std::string message = "Cant remove jobFile: " + target.string();
    logRynClientLine(message);
    events.addError(RynEvent::KAREC_ERROR, KaRestError(-1, u"Failed to delete local Job-File",
                                                       Converter::str2kastr(message), u""));
}

// Moves the job's file to a subfolder, where `readAll` does not look, since `jobFilesIn` does not
// descend. The job is then no longer listed, but its key stays on disk until the purge.
void RynJobStore::keepVanished(const std::shared_ptr<RynJob>& job) {
    if (!job)
        return;
    const fs::path file = getJobFilePath(*job);
    std::error_code ec;
    if (file.empty() || !fs::exists(file, ec))
        return;
    const fs::path vanished = file.parent_path() / kVanishedJobsFolder;
    // Errors of these two steps are not checked here; a folder that could not be made shows in the
    // rename.
    fs::create_directory(vanished, ec);
    fs::permissions(vanished, fs::perms::owner_all, ec);
    const fs::path target = vanished / file.filename();
    fs::rename(file, target, ec);
    if (ec) {
        // Left where it is: the next login lists the job again rather than losing its key.
        logRynClientLine("The file of a vanished job cannot be moved aside: " + ec.message());
        return;
    }
    // The time kept counts from the move.
    fs::last_write_time(target, fs::file_time_type::clock::now(), ec);
    logRynClientLine("The file of vanished job " + job->getTechnicalId() + " is kept aside");
}

// Needs the stored user name but not the key, as the files are found by name and not opened.
std::vector<fs::path> RynJobStore::vanishedJobFiles() const {
    const std::optional<Credentials> stored = credentialsProvider.getUserCredentials();
    const fs::path root = jobFolder();
    if (!stored || root.empty())
        return {};
    return jobFilesIn(accountJobFolder(root, stored->getUser()) / kVanishedJobsFolder);
}

int RynJobStore::purgeVanishedJobFiles() {
    int removed = 0;
    const auto now = fs::file_time_type::clock::now();
    for (const fs::path& file : vanishedJobFiles()) {
        std::error_code ec;
        const auto written = fs::last_write_time(file, ec);
        // A file goes only when its age exceeds the limit; one dated in the future has a negative
        // age and stays, as does one whose time cannot be read.
        if (!ec && now - written > kVanishedJobsKeptFor && fs::remove(file, ec))
            ++removed;
    }
    if (removed > 0)
        logRynClientLine(std::to_string(removed) +
                         " files of vanished jobs removed after their time");
    return removed;
}

bool RynJobStore::deleteVanishedJobFile(const std::string& technicalId) {
    if (!isValidTechnicalId(technicalId))
        return false;
    // The id is compared with the names found rather than joined to a path, so true means that a
    // listed file was removed.
    for (const fs::path& file : vanishedJobFiles())
        if (file.stem() == technicalId) {
            std::error_code ec;
            return fs::remove(file, ec);
        }
    return false;
}

// Tries the previous password on each kept folder and writes the jobs it opens back under the
// current key. Returns the records brought back. Folders the password does not fit are left alone,
// so a later call can try another one.
std::vector<std::shared_ptr<RynJob>>
RynJobStore::unlockEarlier(const std::string& previousPassword) {
    std::lock_guard lock(mutex);
    std::vector<std::shared_ptr<RynJob>> moved;
    const JobStoreKey* opened = openLocked();
    if (opened == nullptr)
        return moved;
    std::error_code ec;
    std::vector<fs::path> keptFolders;
    // The folders are gathered first because the loop below changes this directory, which an open
    // iterator may or may not see. `rfind` at position 0 tests for a prefix, so "kept" and
    // "kept-2" both match.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && it->path().filename().string().rfind(kKeptJobsFolder, 0) == 0)
            keptFolders.push_back(it->path());
    for (const fs::path& kept : keptFolders) {
        std::optional<JobStoreKey> earlier;
        if (JobStoreKey::open(kept, previousPassword, earlier) != JobStoreKey::OpenStatus::Ok)
            continue;
        for (const fs::path& file : jobFilesIn(kept)) {
            const fs::path target = folder / file.filename();
            const std::optional<std::string> text = readWhole(file);
            std::string json;
            // A file of the same name in the current store is not overwritten; the kept one then
            // stays where it is.
            if (fs::exists(target, ec) || !text ||
                earlier->decrypt(*text, json) != JobStoreKey::DecryptStatus::Ok)
                continue;
            std::shared_ptr<RynJob> job = RynJob::createFromJson(json);
            const bool written = job && FileUtils::writeBytesPrivate(opened->encrypt(json), target);
            SecretValue::wipe(json);
            if (!written)
                continue;
            // Removed only once the new copy is written, so the job's key is on disk at every
            // moment.
            fs::remove(file, ec);
            moved.push_back(std::move(job));
        }
        // The record goes only after the last job file, since the files left need it to be opened.
        // Removing a folder that still holds something else fails and leaves it.
        if (jobFilesIn(kept).empty()) {
            fs::remove(kept / JobStoreKey::recordFileName, ec);
            fs::remove(kept, ec);
        }
    }
    return moved;
}

// Carries the store over to changed credentials: first the folder, named after the user, then the
// key, wrapped with the password.
void RynJobStore::move(const Credentials& before, const Credentials& after) {
    const fs::path root = jobFolder();
    if (root.empty())
        return;
    std::lock_guard lock(mutex);
    const fs::path from = accountJobFolder(root, before.getUser());
    const fs::path to = accountJobFolder(root, after.getUser());
    std::error_code ec;
    // An existing target folder is never renamed over; the old folder then stays as it is.
    if (from != to && fs::exists(from, ec) && !fs::exists(to, ec)) {
        fs::rename(from, to, ec);
        if (ec)
            logRynClientLine("The job folder cannot be renamed: " + ec.message());
        // The open key follows its folder, so the next `openLocked` finds it without opening the
        // store again.
        if (folder == from && !ec)
            folder = to;
    }
    // Re-wrapping needs the key to be open for `to`. After a failed rename `folder` is still
    // `from`, and the step is skipped.
    if (before.getPassword() == after.getPassword() || !key || folder != to)
        return;
    const PasswordText password(after.getPassword());
    if (!key->rewrap(to, password.text))
        logRynClientLine("The job store key cannot be re-wrapped");
}

void RynJobStore::reset() {
    std::lock_guard lock(mutex);
    key.reset();
    folder.clear();
    // Lets the next login report an unreadable store or unreadable files once more.
    reported = false;
}
