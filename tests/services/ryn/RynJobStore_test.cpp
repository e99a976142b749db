// The local job store of the service client: per-account folders, private atomic files, the
// re-keying on a password change, the files kept after a password reset, and bad files.

#include "services/ryn/RynClient.h"

#include "files/CryptUtils.h"
#include "prefs/PreferenceManager.h"
#include "services/Credentials.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include "RynClientFixture.h"
#include "RynTestSupport.h"
#include "common/event_pump.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using rynt::kUserEmail;
using rynt::kUserPassword;

constexpr const char* kOtherEmail = "other@fake-service.test";
constexpr const char* kNewPassword = "ryn-Changed-2!";

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

/// Every file below the folder with its content.
std::map<std::string, std::string> tree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file())
            files[fs::relative(it->path(), folder).string()] = readFile(it->path());
    return files;
}

std::shared_ptr<RynJob> job(const std::string& id, const std::wstring& media = L"/m/a.wav") {
    auto made = std::make_shared<RynJob>();
    made->setTechnicalId(id);
    made->setFilePath(media);
    made->setKeys({"pub-" + id, "priv-" + id});
    return made;
}

std::vector<std::string> idsOf(const std::vector<std::shared_ptr<RynJob>>& jobs) {
    std::vector<std::string> ids;
    for (const auto& j : jobs)
        ids.push_back(j->getTechnicalId());
    std::sort(ids.begin(), ids.end());
    return ids;
}

class RynJobStoreTest : public rynt::RynClientTest {
protected:
    void SetUp() override {
        RynClientTest::SetUp();
        // The English texts, for the counts the reports tell.
        previousTexts_ = languagePrefs;
        languagePrefs = new PreferenceManager("lang");
        languagePrefs->SetPreferences(get_en_lang());
        root_ = dir_ / "jobs";
        client_->setJobPath(root_);
        useAccount(kUserEmail, kUserPassword);
    }
    void TearDown() override {
        RynClientTest::TearDown();
        delete languagePrefs;
        languagePrefs = previousTexts_;
    }
    void useAccount(const std::string& email, const std::string& password) {
        provider_.setUserCredentials(Credentials(email, SecretValue(password)));
    }
    fs::path folder(const std::string& email = kUserEmail) const {
        return RynJobStore::accountJobFolder(root_, email);
    }
    /// A fresh client reading the store as a new login would.
    std::vector<std::string> importedBy(const std::string& email, const std::string& password) {
        AppCredentialsProvider provider;
        provider.setUserCredentials(Credentials(email, SecretValue(password)));
        RynClient reader(&provider);
        reader.setJobPath(root_);
        reader.importJobs();
        return idsOf(reader.getJobList().getJobs());
    }
    /// The errors of every KAREC_ERROR delivered so far.
    std::vector<KaRestError> reported() {
        katest::pumpPending();
        std::vector<KaRestError> found;
        for (const auto& [event, errors] : log_->delivered)
            if (event == RynEvent::KAREC_ERROR)
                found.insert(found.end(), errors.begin(), errors.end());
        return found;
    }

    fs::path root_;
    PreferenceManager* previousTexts_ = nullptr;
};

TEST_F(RynJobStoreTest, PrivateFilesAndTheStoresEdgeCases) {
    const auto first = job("job-1", L"/Medien/Interview Ölmühle.wav");
    first->setWordList("Ölmühle");
    client_->getJobStore().saveJob(first);
    const fs::path file = folder() / "job-1.rynj";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(client_->getJobStore().getJobFilePath(*first), file);
    EXPECT_EQ(modeOf(file), 0600U);
    EXPECT_EQ(modeOf(folder()), 0700U);
    EXPECT_EQ(folder().filename().string(), CryptUtils::hash("ryn@fake-service.test"));
    EXPECT_EQ(RynJobStore::accountJobFolder(root_, "RYN@Fake-Service.test"), folder());

    // Two writes of one job differ and both read.
    const std::string once = readFile(file);
    client_->getJobStore().saveJob(first);
    EXPECT_NE(readFile(file), once);
    client_->importJobs();
    ASSERT_EQ(client_->getJobList().getJobs().size(), 1U);
    EXPECT_EQ(client_->getJobList().getJobs()[0]->getFilePath(), L"/Medien/Interview Ölmühle.wav");
    EXPECT_EQ(client_->getJobList().getJobs()[0]->getWordList(), "Ölmühle");
    EXPECT_EQ(client_->getJobList().getJobs()[0]->getPrivKey(), "priv-job-1");
    writeFile(dir_ / "older.rynj", once);

    // Importing twice makes no duplicates; other extensions are not read.
    fs::copy_file(dir_ / "older.rynj", folder() / "job-2.rynj.tmp");
    fs::copy_file(dir_ / "older.rynj", folder() / "JOB-3.RYNJ");
    client_->importJobs();
    EXPECT_EQ(idsOf(client_->getJobList().getJobs()), (std::vector<std::string>{"job-1"}));

    // No technical id: no file. Ids that are no plain name write and remove nothing anywhere.
    writeFile(root_ / "x.rynj", "outside");
    const auto before = tree(dir_.path());
    for (const std::string& id : {std::string(), std::string("../x"), std::string("a\"b"),
                                  std::string(65, 'a'), std::string("a b"), std::string("ä")}) {
        SCOPED_TRACE(id);
        const auto bad = job(id);
        EXPECT_TRUE(client_->getJobStore().getJobFilePath(*bad).empty());
        client_->getJobStore().saveJob(bad);
        client_->getJobStore().deleteJobFile(bad);
    }
    EXPECT_EQ(tree(dir_.path()), before);
    EXPECT_TRUE(RynJobStore::isValidTechnicalId(std::string(64, 'a')));
    EXPECT_TRUE(RynJobStore::isValidTechnicalId("Job_1-x"));

    // No credentials: nothing written, nothing imported.
    provider_.clearUserCredentials();
    client_->getJobStore().saveJob(job("job-4"));
    EXPECT_FALSE(fs::exists(folder() / "job-4.rynj"));
    AppCredentialsProvider none;
    RynClient reader(&none);
    reader.setJobPath(root_);
    reader.importJobs();
    EXPECT_TRUE(reader.getJobList().getJobs().empty());

    // Deleting removes the file; a file already gone is no error.
    useAccount(kUserEmail, kUserPassword);
    client_->getJobStore().deleteJobFile(first);
    EXPECT_FALSE(fs::exists(file));
    client_->getJobStore().deleteJobFile(first);
    EXPECT_TRUE(reported().empty());
}

TEST_F(RynJobStoreTest, TwoAccountsWithOnePasswordNeverSeeEachOthersJobs) {
    client_->getJobStore().saveJob(job("mine"));
    useAccount(kOtherEmail, kUserPassword);
    client_->getJobStore().saveJob(job("theirs"));
    EXPECT_EQ(importedBy(kUserEmail, kUserPassword), (std::vector<std::string>{"mine"}));
    EXPECT_EQ(importedBy(kOtherEmail, kUserPassword), (std::vector<std::string>{"theirs"}));
    // A file of the other account copied over is not readable with this account's key.
    fs::copy_file(folder(kOtherEmail) / "theirs.rynj", folder() / "theirs.rynj");
    EXPECT_EQ(importedBy(kUserEmail, kUserPassword), (std::vector<std::string>{"mine"}));
}

TEST_F(RynJobStoreTest, AConfirmedPasswordChangeRewrapsTheStore) {
    loginFully();
    client_->getJobList().addJob(job("job-1"));
    client_->saveAllJobs();
    ASSERT_TRUE(client_->getAccountOperations().requestUserCredentialsUpdate(
        Credentials(std::string_view(), SecretValue(kNewPassword))));
    SecurityCode code;
    code.securityCode = fake_->lastCode(kUserEmail, "credentialChange");
    ASSERT_TRUE(client_->getAccountOperations().confirmUserCredentialsUpdate(code));
    client_->logout();
    // The next login, with the new password, imports every job; the old one opens nothing.
    EXPECT_EQ(importedBy(kUserEmail, kNewPassword), (std::vector<std::string>{"job-1"}));
    EXPECT_FALSE(fs::exists(folder() / RynJobStore::kKeptJobsFolder));
    login(kNewPassword);
    ASSERT_TRUE(client_->isLoggedIn());
    client_->importJobs();
    EXPECT_EQ(idsOf(client_->getJobList().getJobs()), (std::vector<std::string>{"job-1"}));
    EXPECT_TRUE(reported().empty());
}

TEST_F(RynJobStoreTest, AConfirmedEmailChangeKeepsTheAccountsJobs) {
    loginFully();
    client_->getJobList().addJob(job("job-1"));
    client_->saveAllJobs();
    const std::string newEmail = "renamed@fake-service.test";
    ASSERT_TRUE(client_->getAccountOperations().requestUserCredentialsUpdate(
                    Credentials(newEmail, SecretValue(std::string_view()))) ||
                client_->getAccountOperations().hasPendingCredentials());
    std::string mailed = fake_->lastCode(newEmail, "credentialChange");
    if (mailed.empty())
        mailed = fake_->lastCode(kUserEmail, "credentialChange");
    SecurityCode code;
    code.securityCode = mailed;
    ASSERT_TRUE(client_->getAccountOperations().confirmUserCredentialsUpdate(code));
    EXPECT_FALSE(fs::exists(folder()));
    EXPECT_TRUE(fs::exists(folder(newEmail) / "job-1.rynj"));
    EXPECT_EQ(importedBy(newEmail, kUserPassword), (std::vector<std::string>{"job-1"}));
}

TEST_F(RynJobStoreTest, AfterAPasswordResetTheFilesWaitForThePreviousPassword) {
    client_->getJobStore().saveJob(job("job-1"));
    client_->getJobStore().saveJob(job("job-2"));
    // The password was reset at the service; the login with the new one succeeded.
    useAccount(kUserEmail, kNewPassword);
    client_->logout();
    useAccount(kUserEmail, kNewPassword);
    client_->importJobs();
    EXPECT_TRUE(client_->getJobList().getJobs().empty());
    const fs::path kept = folder() / RynJobStore::kKeptJobsFolder;
    EXPECT_TRUE(fs::exists(kept / "job-1.rynj"));
    EXPECT_TRUE(fs::exists(kept / "job-2.rynj"));
    const auto errors = reported();
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0].getReasonStr(), u"KACE00");
    EXPECT_NE(errors[0].getMessage().find(u"2 "), std::u16string::npos);
    // Once per login.
    client_->importJobs();
    client_->getJobStore().saveJob(job("job-3"));
    EXPECT_EQ(reported().size(), 1U);

    // A wrong password changes nothing.
    const auto before = tree(folder());
    EXPECT_EQ(client_->unlockEarlierJobs("wrong"), 0);
    EXPECT_EQ(tree(folder()), before);

    EXPECT_EQ(client_->unlockEarlierJobs(kUserPassword), 2);
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_EQ(idsOf(client_->getJobList().getJobs()), (std::vector<std::string>{"job-1", "job-2"}));
    EXPECT_EQ(importedBy(kUserEmail, kNewPassword),
              (std::vector<std::string>{"job-1", "job-2", "job-3"}));
}

TEST_F(RynJobStoreTest, DamagedFilesAreReportedOnceAndLeftAsTheyAre) {
    client_->getJobStore().saveJob(job("good"));
    std::optional<JobStoreKey> key;
    ASSERT_EQ(JobStoreKey::open(folder(), kUserPassword, key), JobStoreKey::OpenStatus::Ok);
    const std::string good = readFile(folder() / "good.rynj");
    const std::map<std::string, std::string> bad = {
        {"empty.rynj", ""},
        {"odd.rynj", good.substr(0, good.size() - 1)},
        {"nothex.rynj", std::string(good.size(), 'Z')},
        {"newer.rynj", "02" + good.substr(2)},
        {"flipped.rynj", good.substr(0, 40) + (good[40] == '0' ? "1" : "0") + good.substr(41)},
        {"types.rynj", key->encrypt(R"({"TechnicalId":5,"FilePath":[],"Options":"x"})")},
        {"nojson.rynj", key->encrypt("not json")},
    };
    for (const auto& [name, bytes] : bad)
        writeFile(folder() / name, bytes);
    const auto before = tree(folder());
    client_->importJobs();
    EXPECT_EQ(idsOf(client_->getJobList().getJobs()), (std::vector<std::string>{"good"}));
    EXPECT_EQ(tree(folder()), before);
    const auto errors = reported();
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].getMessage().find(u"7 "), std::u16string::npos)
        << Converter::kastr2str(errors[0].getMessage()) << "/"
        << Converter::kastr2str(errors[0].getTitle());
}

TEST_F(RynJobStoreTest, UnusableFolderOrRecordWritesNothing) {
    // The job folder is a file.
    writeFile(root_.string() + "-file", "a file");
    client_->setJobPath(root_.string() + "-file");
    client_->getJobStore().saveJob(job("job-1"));
    client_->importJobs();
    EXPECT_EQ(readFile(root_.string() + "-file"), "a file");
    EXPECT_EQ(reported().size(), 1U);

    // A damaged record is reported and not overwritten.
    client_->logout();
    client_->setJobPath(root_);
    useAccount(kUserEmail, kUserPassword);
    fs::create_directories(folder());
    writeFile(folder() / JobStoreKey::recordFileName, "KAJS2:damaged");
    log_->delivered.clear();
    client_->getJobStore().saveJob(job("job-1"));
    client_->importJobs();
    EXPECT_EQ(readFile(folder() / JobStoreKey::recordFileName), "KAJS2:damaged");
    EXPECT_FALSE(fs::exists(folder() / "job-1.rynj"));
    EXPECT_EQ(reported().size(), 1U);
}

} // namespace
