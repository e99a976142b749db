/*
 * Encodes and hashes bytes, encrypts with ECIES on secp256k1, and protects job files with a
 * password. For the job files the keys form a chain: scrypt turns the password into a key, that
 * key unwraps the store key kept in the record, and HKDF derives a separate AES-GCM key per file
 * from the store key. JobStoreKey::open has to succeed first, since the object it hands out
 * carries the store key that encrypt, decrypt and rewrap use. A new password therefore changes the
 * record alone.
 */
#include "files/CryptUtils.h"

#include "files/FileUtils.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

#include <cryptopp/aes.h>
#include <cryptopp/asn.h>
#include <cryptopp/base64.h>
#include <cryptopp/eccrypto.h>
#include <cryptopp/filters.h>
#include <cryptopp/gcm.h>
#include <cryptopp/hex.h>
#include <cryptopp/hkdf.h>
#include <cryptopp/hmac.h>
#include <cryptopp/misc.h>
#include <cryptopp/oids.h>
#include <cryptopp/osrng.h>
#include <cryptopp/scrypt.h>
#include <cryptopp/sha.h>

namespace fs = std::filesystem;
using namespace CryptoPP;

namespace {

using Ecies = ECIES<ECP>; // SHA-1, no cofactor multiplication, DHAES mode, no label octets

// A random pool of its own per call, reseeded from the operating system without blocking.
struct Rng {
    AutoSeededRandomPool pool;
    Rng() { pool.Reseed(false, 32); }
};

// Both flags steer what Save writes, so they must be set before a key is saved. The curve goes out
// as its object identifier instead of its full parameters, and a point as one marker byte plus two
// 32-byte coordinates.
void useNamedCurveUncompressed(DL_GroupParameters_EC<ECP>& params) {
    params.SetEncodeAsOID(true);
    params.SetPointCompression(false);
}

std::string toHex(const byte* data, size_t size) {
    std::string out;
    StringSource(data, size, true, new HexEncoder(new StringSink(out), true));
    return out;
}

// Strict hexadecimal: only digits of either case, even length; surrounding blanks ignored.
std::optional<std::string> fromHexStrict(const std::string& text) {
    // Blank text gives an empty string rather than nullopt, so callers must check the length of
    // the result. Example: "4A6f" followed by a line end is trimmed and gives the two bytes "Jo",
    // while "4A6" fails for its odd length.
    size_t b = text.find_first_not_of(" \t\r\n");
    size_t e = text.find_last_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    std::string core = text.substr(b, e - b + 1);
    if (core.size() % 2 != 0)
        return std::nullopt;
    // HexDecoder skips characters that are not digits instead of reporting them, so without this
    // loop damaged text could decode to shorter data unnoticed.
    for (char c : core)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    std::string out;
    StringSource(core, true, new HexDecoder(new StringSink(out)));
    return out;
}

constexpr byte kFormatVersion = 1;
constexpr size_t kSaltSize = 16;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kKeySize = 32;
// The record does not store these three settings. With other values the same password gives
// another key, and open would answer WrongPassword for existing records.
constexpr word64 kScryptCost = 1 << 14;
constexpr unsigned kScryptBlockSize = 8;
constexpr unsigned kScryptParallel = 1;
// Both prefixes must keep the same length, since open uses the size of this one to find the salt
// in either version.
const std::string kRecordPrefix = "KAJS1:";
const std::string kRecordPrefixV2 = "KAJS2:";
// These labels enter the wrapping tag, the password check and the file key derivation. Changing
// one makes data written with the old label fail its check.
const std::string kWrapLabel = "job store key v2";
const std::string kCheckLabel = "job store password check";
const std::string kFileKeyInfo = "job store file key v1";

// The same password and salt give the same key, which is how open recovers the one writeRecord
// used. The password copy and the key sit in SecByteBlock, which wipes its memory when released.
SecByteBlock passwordKey(const std::string& password, const byte* salt, size_t saltSize) {
    SecByteBlock pw(reinterpret_cast<const byte*>(password.data()), password.size());
    SecByteBlock kek(kKeySize);
    Scrypt().DeriveKey(kek, kek.size(), pw, pw.size(), salt, saltSize, kScryptCost,
                       kScryptBlockSize, kScryptParallel);
    return kek;
}

// An HMAC over a fixed label shows whether a key is the right one without storing the key itself.
// It lets open tell a wrong password from a damaged record.
std::string passwordCheck(const SecByteBlock& kek) {
    HMAC<SHA256> mac(kek, kek.size());
    std::string out(HMAC<SHA256>::DIGESTSIZE, '\0');
    mac.CalculateDigest(reinterpret_cast<byte*>(out.data()),
                        reinterpret_cast<const byte*>(kCheckLabel.data()), kCheckLabel.size());
    return out;
}

// `kek` receives the store key here, and `salt` must point to kSaltSize bytes. Nothing random
// enters, so decrypt gets the same key back from the salt in the file's header.
SecByteBlock fileKey(const SecByteBlock& kek, const byte* salt) {
    SecByteBlock key(kKeySize);
    HKDF<SHA256>().DeriveKey(key, key.size(), kek, kek.size(), salt, kSaltSize,
                             reinterpret_cast<const byte*>(kFileKeyInfo.data()),
                             kFileKeyInfo.size());
    return key;
}

/// The store key wrapped under the password key: nonce, ciphertext, tag.
std::string wrapStoreKey(const SecByteBlock& kek, const SecByteBlock& storeKey) {
    Rng rng;
    // A 32-byte key gives 12 + 32 + 16 = 60 bytes. The pointers below lead into this string, so it
    // must not be resized afterwards.
    std::string out(kNonceSize + storeKey.size() + kTagSize, '\0');
    byte* nonce = reinterpret_cast<byte*>(out.data());
    rng.pool.GenerateBlock(nonce, kNonceSize);
    GCM<AES>::Encryption gcm;
    gcm.SetKeyWithIV(kek, kek.size(), nonce, kNonceSize);
    byte* cipher = nonce + kNonceSize;
    gcm.EncryptAndAuthenticate(cipher, cipher + storeKey.size(), kTagSize, nonce, kNonceSize,
                               reinterpret_cast<const byte*>(kWrapLabel.data()), kWrapLabel.size(),
                               storeKey, storeKey.size());
    return out;
}

std::optional<SecByteBlock> unwrapStoreKey(const SecByteBlock& kek, const std::string& wrapped) {
    // The exact length is required because the pointers below are computed from the fixed sizes
    // without further checks.
    if (wrapped.size() != kNonceSize + kKeySize + kTagSize)
        return std::nullopt;
    const byte* nonce = reinterpret_cast<const byte*>(wrapped.data());
    const byte* cipher = nonce + kNonceSize;
    GCM<AES>::Decryption gcm;
    gcm.SetKeyWithIV(kek, kek.size(), nonce, kNonceSize);
    SecByteBlock storeKey(kKeySize);
    if (!gcm.DecryptAndVerify(storeKey, cipher + kKeySize, kTagSize, nonce, kNonceSize,
                              reinterpret_cast<const byte*>(kWrapLabel.data()), kWrapLabel.size(),
                              cipher, kKeySize))
        return std::nullopt;
    return storeKey;
}

/// Writes a version-2 record holding `storeKey` under a key derived from `password` with a
/// fresh salt, by one atomic replacement of the record file.
bool writeRecord(const fs::path& record, const std::string& password,
                 const SecByteBlock& storeKey) {
    Rng rng;
    byte salt[kSaltSize];
    rng.pool.GenerateBlock(salt, sizeof salt);
    const SecByteBlock kek = passwordKey(password, salt, sizeof salt);
    const std::string check = passwordCheck(kek);
    const std::string wrapped = wrapStoreKey(kek, storeKey);
    // The fields take 32 digits of salt, 64 of check and 120 of wrapped key. The private write
    // turns the line feed into CR LF, which fromHexStrict trims off again on reading.
    const std::string text =
        kRecordPrefixV2 + toHex(salt, sizeof salt) + ":" +
        toHex(reinterpret_cast<const byte*>(check.data()), check.size()) + ":" +
        toHex(reinterpret_cast<const byte*>(wrapped.data()), wrapped.size()) + "\n";
    return FileUtils::streamOperationPrivate(record, [&](FileUtils::OutStream& out) {
        out << text;
        return true;
    });
}

} // namespace

// ---- Base64 and hash ---------------------------------------------------------------------

std::string CryptUtils::encodeBase64(const std::string& bytes) {
    std::string out;
    StringSource(bytes, true, new Base64Encoder(new StringSink(out), false));
    return out;
}

std::string CryptUtils::decodeBase64(const std::string& text) {
    std::string out;
    StringSource(text, true, new Base64Decoder(new StringSink(out)));
    return out;
}

std::string CryptUtils::randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    if (count > 0)
        CryptoPP::OS_GenerateRandomBlock(false, reinterpret_cast<CryptoPP::byte*>(bytes.data()),
                                         count);
    return bytes;
}

std::string CryptUtils::hash(const std::string& bytes) {
    std::string out;
    SHA256 sha;
    StringSource(bytes, true, new HashFilter(sha, new HexEncoder(new StringSink(out), true)));
    return out;
}

// ---- ECIES on secp256k1 ------------------------------------------------------------------

CryptUtils::KeyPair CryptUtils::createRynKeyPair() {
    Rng rng;
    // Constructing the decryptor from a generator and a curve draws a new private key; the
    // encryptor then takes the matching public key from it.
    Ecies::Decryptor decryptor(rng.pool, ASN1::secp256k1());
    Ecies::Encryptor encryptor(decryptor);
    useNamedCurveUncompressed(decryptor.AccessKey().AccessGroupParameters());
    useNamedCurveUncompressed(encryptor.AccessKey().AccessGroupParameters());

    KeyPair pair;
    std::string pubDer;
    StringSink pubSink(pubDer);
    encryptor.GetPublicKey().Save(pubSink);
    StringSource(pubDer, true, new Base64Encoder(new StringSink(pair.pubKey), true, 72));
    StringSink privSink(pair.privKey);
    decryptor.GetPrivateKey().Save(privSink);
    return pair;
}

std::string CryptUtils::encryptWithPubKey(const std::string& plaintext, const std::string& pubKey) {
    Rng rng;
    std::string der = decodeBase64(pubKey);
    Ecies::Encryptor encryptor;
    StringSource source(der, true);
    encryptor.AccessKey().Load(source);
    std::string out;
    StringSource(plaintext, true, new PK_EncryptorFilter(rng.pool, encryptor, new StringSink(out)));
    return out;
}

std::string CryptUtils::decryptWithPrivKey(const std::string& ciphertext,
                                           const std::string& privKey) {
    // The order of the handlers matters: BERDecodeErr is an InvalidArgument and InvalidCiphertext
    // is an InvalidDataFormat, so the derived types must come first or their failures would get
    // the more general prefix.
    try {
        Rng rng;
        Ecies::Decryptor decryptor;
        StringSource source(privKey, true);
        decryptor.AccessKey().Load(source);
        if (!decryptor.GetPrivateKey().Validate(rng.pool, 3))
            throw InvalidArgument("private key failed validation");
        // The shortest ciphertext holds a 65-byte point and a 20-byte tag: 84 bytes are refused
        // here, while 85 go on and may carry an empty message.
        if (decryptor.FixedMaxPlaintextLength() == 0 &&
            ciphertext.size() < decryptor.CiphertextLength(0))
            throw InvalidCiphertext("ciphertext shorter than its fixed parts");
        std::string plain(decryptor.MaxPlaintextLength(ciphertext.size()), '\0');
        DecodingResult result =
            decryptor.Decrypt(rng.pool, reinterpret_cast<const byte*>(ciphertext.data()),
                              ciphertext.size(), reinterpret_cast<byte*>(plain.data()));
        if (!result.isValidCoding)
            throw InvalidCiphertext("authentication tag does not match");
        plain.resize(result.messageLength);
        return plain;
    } catch (const BERDecodeErr& e) {
        throw std::runtime_error(std::string("Crypto++: Invalid key format: ") + e.what());
    } catch (const InvalidCiphertext& e) {
        throw std::runtime_error(std::string("Crypto++: Invalid encrypted text: ") + e.what());
    } catch (const InvalidDataFormat& e) {
        throw std::runtime_error(std::string("Crypto++: Invalid data format: ") + e.what());
    } catch (const InvalidArgument& e) {
        throw std::runtime_error(std::string("Crypto++: Invalid argument (likely invalid key): ") +
                                 e.what());
    } catch (const Exception& e) {
        throw std::runtime_error(std::string("Crypto++: Error during decryption: ") + e.what());
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Unexpected error during decryption: ") + e.what());
    }
}

// ---- Job store ---------------------------------------------------------------------------

struct JobStoreKey::Secret {
    // Holds the store key, not the key made from the password; the file keys derive from it.
    SecByteBlock kek;
};

JobStoreKey::JobStoreKey(std::unique_ptr<Secret> secret) : secret_(std::move(secret)) {}
// Each copy owns its own block. A moved-from object has a null `secret_` and must not be copied or
// used for encrypting, decrypting or rewrapping.
JobStoreKey::JobStoreKey(const JobStoreKey& other)
    : secret_(std::make_unique<Secret>(*other.secret_)) {}
JobStoreKey& JobStoreKey::operator=(const JobStoreKey& other) {
    // The new copy is built before the old one is released, so a failed allocation leaves this
    // object unchanged.
    if (this != &other)
        secret_ = std::make_unique<Secret>(*other.secret_);
    return *this;
}
JobStoreKey::JobStoreKey(JobStoreKey&&) noexcept = default;
JobStoreKey& JobStoreKey::operator=(JobStoreKey&&) noexcept = default;
JobStoreKey::~JobStoreKey() = default;

JobStoreKey::OpenStatus JobStoreKey::open(const fs::path& folder, const std::string& password,
                                          std::optional<JobStoreKey>& key) {
    // Cleared first, so that an early return cannot leave a key from an earlier call.
    key.reset();
    const fs::path record = folder / recordFileName;
    std::error_code ec;
    if (!fs::exists(record, ec)) {
        if (!fs::exists(folder, ec)) {
            fs::create_directories(folder, ec);
            fs::permissions(folder, fs::perms::owner_all, ec);
        }
        Rng rng;
        SecByteBlock storeKey(kKeySize);
        rng.pool.GenerateBlock(storeKey, storeKey.size());
        // The record is written before the key is handed out; otherwise files could be encrypted
        // under a key stored nowhere.
        if (!writeRecord(record, password, storeKey))
            return OpenStatus::UnreadableRecord;
        key.emplace(JobStoreKey(std::make_unique<Secret>(Secret{std::move(storeKey)})));
        return OpenStatus::Ok;
    }

    std::string text;
    {
        std::ifstream in(record, std::ios::binary);
        if (!in)
            return OpenStatus::UnreadableRecord;
        // A version 2 record takes 224 characters plus its line end, so 512 bytes hold it; gcount
        // then gives the real length.
        text.resize(512);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
    }
    const bool second = text.rfind(kRecordPrefixV2, 0) == 0;
    if (!second && text.rfind(kRecordPrefix, 0) != 0)
        return OpenStatus::UnreadableRecord;
    const size_t start = kRecordPrefix.size();
    // In a well-formed version 2 record `sep` is 6 + 32 = 38 and `sep2` is 103, which leaves 103 -
    // 38 - 1 = 64 digits for the check. In version 1 the check runs to the end of the text.
    const size_t sep = text.find(':', start);
    if (sep == std::string::npos)
        return OpenStatus::UnreadableRecord;
    const size_t sep2 = second ? text.find(':', sep + 1) : std::string::npos;
    if (second && sep2 == std::string::npos)
        return OpenStatus::UnreadableRecord;
    auto salt = fromHexStrict(text.substr(start, sep - start));
    auto check = fromHexStrict(text.substr(sep + 1, second ? sep2 - sep - 1 : std::string::npos));
    if (!salt || !check || salt->size() != kSaltSize || check->size() != HMAC<SHA256>::DIGESTSIZE)
        return OpenStatus::UnreadableRecord;
    std::optional<std::string> wrapped;
    if (second) {
        wrapped = fromHexStrict(text.substr(sep2 + 1));
        if (!wrapped)
            return OpenStatus::UnreadableRecord;
    }
    SecByteBlock kek =
        passwordKey(password, reinterpret_cast<const byte*>(salt->data()), salt->size());
    std::string expected = passwordCheck(kek);
    if (!VerifyBufsEqual(reinterpret_cast<const byte*>(expected.data()),
                         reinterpret_cast<const byte*>(check->data()), expected.size()))
        return OpenStatus::WrongPassword;
    // The record is rewritten before the key is handed out, so after a failed write the old record
    // still stands and the next open tries again.
    if (!second) {
        // A record of version 1: its password key has encrypted the files so far and becomes
        // the store key, now wrapped, so that a password change no longer touches them.
        if (!writeRecord(record, password, kek))
            return OpenStatus::UnreadableRecord;
        key.emplace(JobStoreKey(std::make_unique<Secret>(Secret{std::move(kek)})));
        return OpenStatus::Ok;
    }
    // The password has matched by now, so a failure here means a damaged record and not a wrong
    // password.
    std::optional<SecByteBlock> storeKey = unwrapStoreKey(kek, *wrapped);
    if (!storeKey)
        return OpenStatus::UnreadableRecord;
    key.emplace(JobStoreKey(std::make_unique<Secret>(Secret{std::move(*storeKey)})));
    return OpenStatus::Ok;
}

// The store key stays the same, so this object and the files already written remain usable; only
// the next open needs the new password.
bool JobStoreKey::rewrap(const fs::path& folder, const std::string& newPassword) const {
    return writeRecord(folder / recordFileName, newPassword, secret_->kek);
}

std::string JobStoreKey::encrypt(const std::string& plaintext) const {
    Rng rng;
    std::string header(1 + kSaltSize + kNonceSize, '\0');
    header[0] = static_cast<char>(kFormatVersion);
    rng.pool.GenerateBlock(reinterpret_cast<byte*>(header.data() + 1), kSaltSize + kNonceSize);
    const byte* salt = reinterpret_cast<const byte*>(header.data() + 1);
    const byte* nonce = salt + kSaltSize;
    // The fresh salt gives each text its own key, even when the same text is encrypted twice.
    SecByteBlock key = fileKey(secret_->kek, salt);

    GCM<AES>::Encryption gcm;
    gcm.SetKeyWithIV(key, key.size(), nonce, kNonceSize);
    std::string body(plaintext.size() + kTagSize, '\0');
    byte* out = reinterpret_cast<byte*>(body.data());
    // The extra authenticated data are the first 17 bytes, version and salt. The nonce is left out
    // because a changed nonce makes the tag fail anyway.
    gcm.EncryptAndAuthenticate(out, out + plaintext.size(), kTagSize, nonce, kNonceSize,
                               reinterpret_cast<const byte*>(header.data()), 1 + kSaltSize,
                               reinterpret_cast<const byte*>(plaintext.data()), plaintext.size());
    std::string all = header + body;
    return toHex(reinterpret_cast<const byte*>(all.data()), all.size());
}

JobStoreKey::DecryptStatus JobStoreKey::decrypt(const std::string& text,
                                                std::string& plaintext) const {
    std::optional<std::string> bytes = fromHexStrict(text);
    // The minimum is 45 bytes, the size of an encrypted empty text. The subtraction for
    // `cipherSize` relies on it and would wrap around for less.
    if (!bytes || bytes->size() < 1 + kSaltSize + kNonceSize + kTagSize)
        return DecryptStatus::Malformed;
    if (static_cast<byte>((*bytes)[0]) != kFormatVersion)
        return DecryptStatus::UnsupportedVersion;
    const byte* data = reinterpret_cast<const byte*>(bytes->data());
    const byte* salt = data + 1;
    const byte* nonce = salt + kSaltSize;
    const byte* cipher = nonce + kNonceSize;
    const size_t cipherSize = bytes->size() - (1 + kSaltSize + kNonceSize + kTagSize);
    const byte* tag = cipher + cipherSize;
    SecByteBlock key = fileKey(secret_->kek, salt);

    GCM<AES>::Decryption gcm;
    gcm.SetKeyWithIV(key, key.size(), nonce, kNonceSize);
    // Decryption goes into a separate buffer, so `plaintext` keeps its former content unless the
    // tag is right.
    SecByteBlock plain(cipherSize);
    bool ok = gcm.DecryptAndVerify(plain, tag, kTagSize, nonce, kNonceSize, data, 1 + kSaltSize,
                                   cipher, cipherSize);
    if (!ok)
        return DecryptStatus::AuthenticationFailed;
    plaintext.assign(reinterpret_cast<const char*>(plain.data()), plain.size());
    return DecryptStatus::Ok;
}
