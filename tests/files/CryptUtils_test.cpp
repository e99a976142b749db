/*
 * Checks hashing, Base64, elliptic-curve encryption and the password-protected key of a job store,
 * using sha256sum, openssl and Python as outside judges where possible. The key pair is made once
 * and shared by the tests of its fixture, while the files go to a temporary folder that belongs to
 * one test. The store tests start with JobStoreKey::open, which creates a record in a new folder
 * and later checks the password against that record. The opened key then encrypts and decrypts job
 * files, and rewrap puts it under another password. The command-line tools must be installed, or
 * the tests that call them fail.
 */
#include "files/CryptUtils.h"
#include "files/WriteKillPoint.h"

#include "common/test_env.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Runs a shell command and returns its standard output.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    // A command that cannot be started gives an empty string, which then fails the caller's
    // comparison.
    if (!p)
        return out;
    std::array<char, 4096> buf;
    size_t n;
    // Appending exactly n bytes keeps zero bytes in the output and leaves out stale buffer content
    // after a short read.
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    ::pclose(p);
    return out;
}

// Turns a std::runtime_error into its message so that tests can compare the text. Other exception
// types pass through, and "(no error)" makes a call that did not throw visible in the failure
// output.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(CryptHash, EqualsSha256sumInUpperCase) {
    katest::TempDir dir;
    // The binary input starts with a zero byte, so its length of 12 is given explicitly; without
    // it the string would end up empty.
    for (const std::string& input :
         {std::string(), std::string("abc"), std::string("\0\xff\x80 binary\r\n", 12),
          std::string(100000, 'z')}) {
        katest::writeFile(dir / "in", input);
        // sha256sum prints 64 hex digits followed by the file name, so the rest is cut off. Its
        // digits are lower case and are raised below to match the form that hash returns.
        std::string expected = run("sha256sum '" + (dir / "in").string() + "'").substr(0, 64);
        for (char& c : expected)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(CryptUtils::hash(input), expected);
    }
}

TEST(CryptBase64, RoundTripAndSkipsForeignCharacters) {
    // Ten bytes are three full groups of three and one byte left over, hence the 16 characters
    // ending in "==".
    const std::string bytes("\0\x01\xfe\xff hello", 10);
    const std::string text = CryptUtils::encodeBase64(bytes);
    EXPECT_EQ(text, "AAH+/yBoZWxsbw==");
    EXPECT_EQ(CryptUtils::decodeBase64(text), bytes);
    EXPECT_EQ(CryptUtils::decodeBase64("AAH+\n/yBo ZWxs\r\nbw=="), bytes);
    // 1000 bytes encode to 334 groups of four characters, the last one padded, and the padding
    // must not add to the decoded size.
    EXPECT_EQ(CryptUtils::decodeBase64(CryptUtils::encodeBase64(std::string(1000, 'q'))).size(),
              1000u);
    // Text without a single Base64 character is not an error. The check is about the missing
    // exception, not about what comes back.
    EXPECT_NO_THROW(CryptUtils::decodeBase64("@@@!!!"));
}

// The tests only read the shared pair, so they can run in any order. The folder is an ordinary
// member and therefore new for each test.
class KeyPairTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The raw pointer owns the pair until
    // TearDownTestSuite deletes it after the last one.
    static void SetUpTestSuite() { pair = new CryptUtils::KeyPair(CryptUtils::createRynKeyPair()); }
    static void TearDownTestSuite() { delete pair; }
    static CryptUtils::KeyPair* pair;
    katest::TempDir dir;
};
CryptUtils::KeyPair* KeyPairTest::pair = nullptr;

TEST_F(KeyPairTest, PublicKeyIsNamedSecp256k1AndReadableByOpenssl) {
    const std::string& pub = pair->pubKey;
    ASSERT_FALSE(pub.empty());
    ASSERT_EQ(pub.back(), '\n');
    // Walks over the text line by line. All lines but the last must have exactly 72 characters,
    // the last one fewer, and a line end must close each of them.
    size_t start = 0, lines = 0;
    while (start < pub.size()) {
        size_t end = pub.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        if (end + 1 < pub.size())
            EXPECT_EQ(end - start, 72u);
        else
            EXPECT_LT(end - start, 72u);
        start = end + 1;
        ++lines;
    }
    EXPECT_GE(lines, 2u);

    // The decoder skips the line ends, so the wrapped text can be turned back into DER without
    // joining its lines first.
    const std::string der = CryptUtils::decodeBase64(pub);
    katest::writeFile(dir / "pub.der", der);
    const std::string text = run("openssl pkey -pubin -inform DER -noout -text -in '" +
                                 (dir / "pub.der").string() + "' 2>&1");
    // openssl prints this line for a key that refers to its curve by name. A key with the curve
    // parameters written out would list those instead.
    EXPECT_NE(text.find("ASN1 OID: secp256k1"), std::string::npos) << text;
    EXPECT_NE(text.find("pub:\n    04:"), std::string::npos) << text; // uncompressed point

    // The private key is written as it stands because it is raw DER, while the public key is
    // handed out as Base64 text.
    katest::writeFile(dir / "priv.der", pair->privKey);
    const std::string priv =
        run("openssl pkey -inform DER -noout -text -in '" + (dir / "priv.der").string() + "' 2>&1");
    EXPECT_NE(priv.find("secp256k1"), std::string::npos) << priv;
}

TEST_F(KeyPairTest, EciesRoundTripAndTampering) {
    for (const std::string& plain :
         {std::string(), std::string("transcript"), std::string(5000, 'x')}) {
        const std::string cipher = CryptUtils::encryptWithPubKey(plain, pair->pubKey);
        // The overhead does not depend on the text: 65 bytes for the ephemeral public key in front
        // and 20 for the tag at the end. An empty text therefore gives 85 bytes.
        EXPECT_EQ(cipher.size(), plain.size() + 85);
        EXPECT_EQ(CryptUtils::decryptWithPrivKey(cipher, pair->privKey), plain);
        EXPECT_NE(CryptUtils::encryptWithPubKey(plain, pair->pubKey),
                  cipher); // fresh ephemeral key
    }
    const std::string plain = "the job's transcript";
    const std::string cipher = CryptUtils::encryptWithPubKey(plain, pair->pubKey);
    // One flipped byte in the encrypted message and one in the tag.
    for (size_t pos : {size_t(65), size_t(65 + 5), cipher.size() - 1, cipher.size() - 20}) {
        // The text has 20 characters, so the ciphertext has 105 bytes. Positions 65 and 70 lie in
        // the message, which runs from 65 to 84; 104 and 85 are the last and the first byte of the
        // tag.
        std::string bad = cipher;
        bad[pos] ^= 0x01;
        // Searching backwards from position 0 can match only at the start, so this asks for a
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(errorOf([&] {
                      CryptUtils::decryptWithPrivKey(bad, pair->privKey);
                  }).rfind("Crypto++: Invalid encrypted text: ", 0),
                  0u)
            << pos;
    }
    // Damaged input never crashes and always says what went wrong.
    EXPECT_EQ(errorOf([&] {
                  CryptUtils::decryptWithPrivKey(cipher, "not DER at all");
              }).rfind("Crypto++: Invalid key format: ", 0),
              0u);
    EXPECT_EQ(errorOf([&] {
                  CryptUtils::decryptWithPrivKey(cipher, "");
              }).rfind("Crypto++: Invalid key format: ", 0),
              0u);
    // Even an empty text encrypts to 85 bytes, so 84 is the greatest length that cannot hold a
    // complete message. The exact reason may differ between these lengths, so just the common
    // prefix is compared.
    for (const std::string& shortCipher :
         {std::string(), cipher.substr(0, 40), cipher.substr(0, 84)})
        EXPECT_EQ(errorOf([&] {
                      CryptUtils::decryptWithPrivKey(shortCipher, pair->privKey);
                  }).rfind("Crypto++: ", 0),
                  0u);
    EXPECT_ANY_THROW(CryptUtils::encryptWithPubKey("x", "garbage base64 ###"));
    // This key gets through the Base64 step and has to be refused when the decoded bytes are read
    // as a public key.
    EXPECT_ANY_THROW(
        CryptUtils::encryptWithPubKey("x", CryptUtils::encodeBase64("\x30\x03\x02\x01")));
}

TEST(JobStore, RoundTripWrongPasswordAndTampering) {
    katest::TempDir dir;
    const fs::path folder = dir / "jobs";
    std::optional<JobStoreKey> key;
    // The folder does not exist yet. The first open creates it together with a new record, and the
    // password given here becomes the one of the store.
    ASSERT_EQ(JobStoreKey::open(folder, "pässword", key), JobStoreKey::OpenStatus::Ok);
    ASSERT_TRUE(key);
    // Zeroed so that a failing stat leaves mode 0, which the next check rejects.
    struct stat st {};
    ::stat((folder / JobStoreKey::recordFileName).c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::stat(folder.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string jobs = "{\"jobs\": [{\"privKey\": \"...\"}]}";
    const std::string file = key->encrypt(jobs);
    EXPECT_NE(key->encrypt(jobs), file); // fresh salt and nonce
    std::string out;
    ASSERT_EQ(key->decrypt(file, out), JobStoreKey::DecryptStatus::Ok);
    EXPECT_EQ(out, jobs);
    // Starts with text in it, so the check below proves that decrypting an empty content really
    // clears the output.
    std::string empty = "unchanged";
    ASSERT_EQ(key->decrypt(key->encrypt(""), empty), JobStoreKey::DecryptStatus::Ok);
    EXPECT_EQ(empty, "");

    // The next login derives the same key from the record.
    std::optional<JobStoreKey> again;
    ASSERT_EQ(JobStoreKey::open(folder, "pässword", again), JobStoreKey::OpenStatus::Ok);
    ASSERT_EQ(again->decrypt(file, out), JobStoreKey::DecryptStatus::Ok);
    // The file is hex text. Lower-case digits and a line end at the close, as an editor or a
    // transfer might leave them, must still be accepted.
    std::string lower = file;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(again->decrypt(lower + "\r\n", out), JobStoreKey::DecryptStatus::Ok);

    // A refused password must leave the optional empty, so that a caller cannot go on with a key
    // that does not fit the store.
    std::optional<JobStoreKey> wrong;
    EXPECT_EQ(JobStoreKey::open(folder, "password", wrong), JobStoreKey::OpenStatus::WrongPassword);
    EXPECT_FALSE(wrong);

    // One flipped byte anywhere: version, salt, nonce, ciphertext, tag.
    const size_t bytes = file.size() / 2;
    // Positions count decoded bytes, two hex digits each. They go through the parts in the order
    // named above, and bytes - 17 is the last ciphertext byte in front of the 16-byte tag.
    for (size_t pos : {size_t(0), size_t(1), size_t(20), size_t(30), bytes - 17, bytes - 1}) {
        std::string bad = file;
        // Changes the second hex digit of the byte, for position 20 the character at index 41. The
        // new digit always differs from the old one and is still valid hex, so the damage cannot
        // show up as Malformed.
        bad[2 * pos + 1] = bad[2 * pos + 1] == '0' ? '1' : '0';
        std::string result = "untouched";
        auto status = key->decrypt(bad, result);
        // The version byte is judged before anything is authenticated and so has a status of its
        // own.
        EXPECT_EQ(status, pos == 0 ? JobStoreKey::DecryptStatus::UnsupportedVersion
                                   : JobStoreKey::DecryptStatus::AuthenticationFailed)
            << pos;
        // A failed decrypt must not write to its output, so unauthenticated data cannot replace
        // what the caller holds.
        EXPECT_EQ(result, "untouched") << pos;
    }
    // A file of another user's store (another record) is not readable with this key.
    std::optional<JobStoreKey> other;
    ASSERT_EQ(JobStoreKey::open(dir / "other", "pässword", other), JobStoreKey::OpenStatus::Ok);
    EXPECT_EQ(other->decrypt(file, out), JobStoreKey::DecryptStatus::AuthenticationFailed);

    // Malformed stands for text that does not decode to a complete file: an odd number of digits,
    // letters outside hex, a file cut down to 40 bytes, nothing at all, and a space between
    // digits.
    for (const std::string& bad : {std::string("ABC"), std::string("XYZ0"), file.substr(0, 80),
                                   std::string(), std::string("01 02")})
        EXPECT_EQ(key->decrypt(bad, out), JobStoreKey::DecryptStatus::Malformed) << bad;
}

TEST(JobStore, DamagedRecordIsReportedNotReplaced) {
    katest::TempDir dir;
    for (const std::string& record : {std::string("garbage"), std::string("KAJS1:zz:00"),
                                      std::string("KAJS1:00ff:00"), std::string("\0\0\0", 3)}) {
        katest::writeFile(dir / JobStoreKey::recordFileName, record);
        std::optional<JobStoreKey> key;
        EXPECT_EQ(JobStoreKey::open(dir.path(), "pw", key),
                  JobStoreKey::OpenStatus::UnreadableRecord);
        // A damaged record must not be taken for a missing one. Writing a new record would bring a
        // new key, and the job files under the old key would be lost for good.
        EXPECT_EQ(katest::readFile(dir / JobStoreKey::recordFileName), record);
    }
}

TEST(JobStore, PasswordChangeRewrapsAndKeepsTheFiles) {
    katest::TempDir dir;
    std::optional<JobStoreKey> key;
    ASSERT_EQ(JobStoreKey::open(dir.path(), "old-pw", key), JobStoreKey::OpenStatus::Ok);
    const std::string file = key->encrypt("{\"job\": 1}");
    // Stores the same key under the new password. The job file is not touched, which is why the
    // text encrypted before the change has to decrypt after it.
    ASSERT_TRUE(key->rewrap(dir.path(), "new-pw"));
    std::optional<JobStoreKey> reopened;
    EXPECT_EQ(JobStoreKey::open(dir.path(), "old-pw", reopened),
              JobStoreKey::OpenStatus::WrongPassword);
    ASSERT_EQ(JobStoreKey::open(dir.path(), "new-pw", reopened), JobStoreKey::OpenStatus::Ok);
    std::string out;
    ASSERT_EQ(reopened->decrypt(file, out), JobStoreKey::DecryptStatus::Ok);
    EXPECT_EQ(out, "{\"job\": 1}");
    // Two stores with the same password have different keys.
    std::optional<JobStoreKey> other;
    ASSERT_EQ(JobStoreKey::open(dir / "other", "new-pw", other), JobStoreKey::OpenStatus::Ok);
    EXPECT_EQ(other->decrypt(file, out), JobStoreKey::DecryptStatus::AuthenticationFailed);
}

// A record and a job file of the first version, made independently (python3 with hashlib and
// cryptography), stay readable and the record is upgraded.
TEST(JobStore, FirstVersionRecordIsUpgradedAndItsFilesStayReadable) {
    katest::TempDir dir;
    // The raw string leaves backslashes such as the one in \x01 for Python to read. The script
    // writes a record with salt and password check, and a job file whose key is derived straight
    // from the password key.
    const std::string script = R"PY(
import hashlib, hmac, os, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.hazmat.primitives import hashes
folder, password = sys.argv[1], sys.argv[2].encode()
salt = os.urandom(16)
kek = hashlib.scrypt(password, salt=salt, n=16384, r=8, p=1, dklen=32)
check = hmac.new(kek, b"job store password check", hashlib.sha256).digest()
open(os.path.join(folder, "jobstore.key"), "w").write(
    "KAJS1:" + salt.hex().upper() + ":" + check.hex().upper() + "\n")
fsalt, nonce = os.urandom(16), os.urandom(12)
key = HKDF(hashes.SHA256(), 32, fsalt, b"job store file key v1").derive(kek)
head = b"\x01" + fsalt
body = AESGCM(key).encrypt(nonce, b'{"v1": true}', head)
open(os.path.join(folder, "old.rynj"), "w").write((head + nonce + body).hex().upper())
)PY";
    katest::writeFile(dir / "make_v1.py", script);
    const std::string command =
        "python3 '" + (dir / "make_v1.py").string() + "' '" + dir.path().string() + "' 'first-pw'";
    // The exit status is 0 only if Python found its modules and wrote both files, so a missing
    // package fails the test here and not at a later, less clear check.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string v1File = katest::readFile(dir / "old.rynj");

    std::optional<JobStoreKey> key;
    ASSERT_EQ(JobStoreKey::open(dir.path(), "first-pw", key), JobStoreKey::OpenStatus::Ok);
    std::string out;
    ASSERT_EQ(key->decrypt(v1File, out), JobStoreKey::DecryptStatus::Ok);
    EXPECT_EQ(out, "{\"v1\": true}");
    // No rewrap has been called so far: opening with the right password is enough to upgrade the
    // record.
    EXPECT_EQ(katest::readFile(dir / JobStoreKey::recordFileName).rfind("KAJS2:", 0), 0U);

    // Files of the first version hang on the key made from their password. After a password change
    // they stay readable only if the upgraded record carries that old key along, which the
    // reopening below proves.
    ASSERT_TRUE(key->rewrap(dir.path(), "second-pw"));
    std::optional<JobStoreKey> again;
    ASSERT_EQ(JobStoreKey::open(dir.path(), "second-pw", again), JobStoreKey::OpenStatus::Ok);
    ASSERT_EQ(again->decrypt(v1File, out), JobStoreKey::DecryptStatus::Ok);
    EXPECT_EQ(out, "{\"v1\": true}");
}

// A crash at any moment of the re-wrapping leaves every job file readable under the old or the
// new password.
TEST(JobStore, CrashDuringTheRewrapLeavesOneOfThePasswords) {
    using Phase = WriteKillPoint::Phase;
    const struct {
        const char* name;
        Phase phase;
        std::uint64_t bytes;
    } cases[] = {{"after some bytes", Phase::AfterBytes, 20},
                 {"before the sync", Phase::BeforeSync, 0},
                 {"before the rename", Phase::BeforeRename, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        katest::TempDir dir;
        std::optional<JobStoreKey> key;
        ASSERT_EQ(JobStoreKey::open(dir.path(), "old-pw", key), JobStoreKey::OpenStatus::Ok);
        const std::string file = key->encrypt("job");
        // The kill point is armed in the child alone, so the parent can open the store afterwards
        // without being hit. The child works on its own copy of the key but on the same folder.
        const pid_t pid = ::fork();
        if (pid == 0) {
            WriteKillPoint::arm(c.phase, c.bytes);
            // If the kill point is not reached, the child leaves through _exit(0) and the
            // WIFSIGNALED check fails. _exit also keeps it from running destructors and the
            // remaining tests a second time.
            key->rewrap(dir.path(), "new-pw");
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        int readable = 0;
        for (const char* password : {"old-pw", "new-pw"}) {
            std::optional<JobStoreKey> opened;
            if (JobStoreKey::open(dir.path(), password, opened) != JobStoreKey::OpenStatus::Ok)
                continue;
            std::string out;
            EXPECT_EQ(opened->decrypt(file, out), JobStoreKey::DecryptStatus::Ok) << password;
            ++readable;
        }
        // With none the jobs would be lost, and with two the old password would still open a store
        // whose password had been changed.
        EXPECT_EQ(readable, 1);
    }
}

} // namespace

namespace {

// The ECIES layout checked against an independent implementation of the service's scheme.
TEST_F(KeyPairTest, EciesMatchesAnIndependentPeer) {
    // KA_TEST_DATA_DIR has to be defined as a string when this is compiled.
    const std::string peer = std::string(KA_TEST_DATA_DIR) + "/files/ecies_peer.py";
    const std::string plain = "Interview 3, Minute 12: \xc3\xa4\xc3\xb6\xc3\xbc and more text";
    katest::writeFile(dir / "priv.der", pair->privKey);
    katest::writeFile(dir / "pub.der", CryptUtils::decodeBase64(pair->pubKey));

    // Both directions are tried. A mistake made alike in encrypting and decrypting cancels out in
    // our own round trip but not against the peer.
    katest::writeFile(dir / "c1", CryptUtils::encryptWithPubKey(plain, pair->pubKey));
    std::string cmd = "python3 '" + peer + "' decrypt '" + (dir / "priv.der").string() + "' '" +
                      (dir / "c1").string() + "' '" + (dir / "p1").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(katest::readFile(dir / "p1"), plain);

    katest::writeFile(dir / "p2", plain);
    cmd = "python3 '" + peer + "' encrypt '" + (dir / "pub.der").string() + "' '" +
          (dir / "p2").string() + "' '" + (dir / "c2").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(CryptUtils::decryptWithPrivKey(katest::readFile(dir / "c2"), pair->privKey), plain);
}

} // namespace
