#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

/// Cryptographic helpers of the online-service client. All byte strings are std::string;
/// texts produced (Base64, hexadecimal) are ASCII. No shared state: safe on any thread.
///
/// The elliptic-curve part is what the service speaks and must stay as it is: keys on
/// secp256k1 (named curve, uncompressed points), ECIES with SHA-1 (KDF2, XOR, HMAC-SHA1, DHAES
/// mode). The local job store uses its own authenticated format (see JobStoreKey).
class CryptUtils {
public:
    struct KeyPair {
        /// Base64 of the X.509 SubjectPublicKeyInfo DER, a line feed after every 72
        /// characters and at the end.
        std::string pubKey;
        /// Raw PKCS #8 PrivateKeyInfo DER bytes.
        std::string privKey;
    };

    /// Standard alphabet, "=" padding, no line breaks.
    static std::string encodeBase64(const std::string& bytes);
    /// Characters outside the alphabet (line breaks, blanks, "=") are skipped.
    static std::string decodeBase64(const std::string& text);
    /// SHA-256 as 64 upper-case hexadecimal digits.
    static std::string hash(const std::string& bytes);
    /// Bytes from the system's cryptographic random source; raises an exception derived from
    /// std::exception when the source cannot be read.
    static std::string randomBytes(std::size_t count);

    /// A new key pair for one transcription job.
    static KeyPair createRynKeyPair();
    /// ECIES ciphertext (65-byte ephemeral point, message, 20-byte tag); Crypto++ errors
    /// (for example an unreadable key) pass to the caller.
    static std::string encryptWithPubKey(const std::string& plaintext, const std::string& pubKey);
    /// Raises std::runtime_error whose text starts with the kind of failure:
    /// "Crypto++: Invalid key format: ", "Crypto++: Invalid encrypted text: ",
    /// "Crypto++: Invalid data format: ", "Crypto++: Invalid argument (likely invalid key): ",
    /// "Crypto++: Error during decryption: ", "Unexpected error during decryption: ".
    static std::string decryptWithPrivKey(const std::string& ciphertext,
                                          const std::string& privKey);
};

/// The key of the local job store, opened once per login.
///
/// A per-user record beside the job files ("jobstore.key", owner-only) holds a random salt, a
/// password check and the random store key wrapped (AES-256-GCM) under the key-encryption key,
/// which comes from the service password through scrypt (N = 2^14, r = 8, p = 1: about 0.2 s
/// and 16 MB per guess) with that salt. A password change re-wraps the store key by one atomic
/// replacement of the record; the job files stay as they are. A record of the first version
/// (salt and check only) is upgraded at its first open: its key-encryption key, which encrypted
/// the files so far, becomes the wrapped store key. Each job file gets its own random salt,
/// from which HKDF-SHA256 derives the file's AES-256-GCM key from the store key. File text:
/// upper-case hexadecimal of version (1 byte), file salt (16), nonce (12), ciphertext, tag (16);
/// version and salt are authenticated too.
class JobStoreKey {
public:
    enum class OpenStatus {
        Ok,
        WrongPassword,   ///< the password does not match the record
        UnreadableRecord ///< the record exists but is damaged or can't be read or written
    };
    enum class DecryptStatus {
        Ok,
        Malformed,           ///< not hexadecimal, odd length, too short
        UnsupportedVersion,  ///< written by a newer program
        AuthenticationFailed ///< changed file, or written under another password or record
    };

    /// Reads the record in the folder (creating it at first use, and the folder, mode 0700)
    /// and derives the key. `key` is set only with Ok.
    static OpenStatus open(const std::filesystem::path& folder, const std::string& password,
                           std::optional<JobStoreKey>& key);

    /// Replaces the record by one with this store key under `newPassword` (a fresh salt), in
    /// one atomic step: a crash leaves the old or the new record. False when it was not written.
    bool rewrap(const std::filesystem::path& folder, const std::string& newPassword) const;

    std::string encrypt(const std::string& plaintext) const;
    /// `plaintext` is set only with Ok; a failure never yields text.
    DecryptStatus decrypt(const std::string& text, std::string& plaintext) const;

    static constexpr const char* recordFileName = "jobstore.key";

    JobStoreKey(const JobStoreKey&);
    JobStoreKey& operator=(const JobStoreKey&);
    JobStoreKey(JobStoreKey&&) noexcept;
    JobStoreKey& operator=(JobStoreKey&&) noexcept;
    ~JobStoreKey();

private:
    struct Secret;
    explicit JobStoreKey(std::unique_ptr<Secret> secret);
    std::unique_ptr<Secret> secret_;
};
