/*
 * Checks a client's public key, encrypts text to it, computes checksums and takes upload bodies
 * apart. Key handling comes in two steps: encryptionKeyProblem vets the text and reports the first
 * fault as a sentence, while encryptForJob decodes the same text again and lets Crypto++
 * exceptions out, so the vetting has to come first. Upload parsing is a single forward pass in
 * which a cursor moves over literal text. The functions share no state between calls.
 */
#include "JobFormats.h"

#include <cryptopp/asn.h>
#include <cryptopp/base64.h>
#include <cryptopp/eccrypto.h>
#include <cryptopp/filters.h>
#include <cryptopp/oids.h>
#include <cryptopp/osrng.h>

#include <zlib.h>

#include <sstream>
#include <vector>

namespace kafake {

namespace {

using Ecies = CryptoPP::ECIES<CryptoPP::ECP>;

// Crypto++'s decoder skips characters outside the alphabet, so line feeds vanish here and stray
// characters raise no error; encryptionKeyProblem therefore tests the characters itself.
std::string base64Decoded(const std::string& text) {
    std::string out;
    CryptoPP::StringSource(text, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(out)));
    return out;
}

// The cast matters because isalnum is undefined for negative char values.
bool isBase64Char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=';
}

} // namespace

std::string encryptionKeyProblem(const std::string& key) {
    if (key.empty())
        return "the key is empty";
    std::vector<std::string> lines;
    std::istringstream in(key);
    // getline drops the final line feed without adding an empty line, so "AB\n" gives one line and
    // "AB\n\n" gives two, the second empty and refused below.
    for (std::string line; std::getline(in, line, '\n');)
        lines.push_back(line);
    if (key.back() != '\n')
        return "the key's last line has no line feed";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const bool last = i + 1 == lines.size();
        // With CRLF endings a full line counts 73 characters and is refused here.
        if (line.empty() || line.size() > 72 || (!last && line.size() != 72))
            return "the key is not in lines of 72 characters";
        for (char c : line)
            if (!isBase64Char(c))
                return "the key is not Base64";
    }
    try {
        const std::string der = base64Decoded(key);
        Ecies::Encryptor encryptor;
        CryptoPP::StringSource source(der, true);
        encryptor.AccessKey().Load(source);
        // The curve comes from the key itself, by name or as explicit numbers, so its numbers are
        // compared with those of secp256k1.
        const auto& group = encryptor.GetKey().GetGroupParameters();
        const CryptoPP::DL_GroupParameters_EC<CryptoPP::ECP> expected(CryptoPP::ASN1::secp256k1());
        if (group.GetCurve().GetField().GetModulus() !=
                expected.GetCurve().GetField().GetModulus() ||
            group.GetCurve().GetA() != expected.GetCurve().GetA() ||
            group.GetCurve().GetB() != expected.GetCurve().GetB() ||
            group.GetSubgroupOrder() != expected.GetSubgroupOrder())
            return "the key is not on secp256k1";
        CryptoPP::AutoSeededRandomPool random;
        // Loading only decodes the structure; this call tests the point mathematically.
        if (!encryptor.GetKey().Validate(random, 3))
            return "the key's point is not valid";
    } catch (const CryptoPP::Exception&) {
        return "the key is not a DER X.509 public key";
    }
    return {};
}

std::string encryptForJob(const std::string& key, const std::string& plaintext) {
    Ecies::Encryptor encryptor;
    // The decoded string is a temporary, so the source must pump everything during construction,
    // which the `true` asks for.
    CryptoPP::StringSource source(base64Decoded(key), true);
    encryptor.AccessKey().Load(source);
    CryptoPP::AutoSeededRandomPool random;
    std::string out;
    // The source owns the filter and the filter owns the sink, so no delete is needed. Encryption
    // draws on the random pool, so equal inputs give different outputs.
    CryptoPP::StringSource(
        plaintext, true,
        new CryptoPP::PK_EncryptorFilter(random, encryptor, new CryptoPP::StringSink(out)));
    return out;
}

std::uint32_t crc32Of(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t at = 0;
    while (at < bytes.size()) {
        // zlib takes the length as uInt, so long input goes in parts of at most 1 GiB: 2.5 GiB
        // takes three calls, each continuing from the previous checksum. Empty input skips the
        // loop and gives 0.
        const auto part = static_cast<uInt>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), part);
        at += part;
    }
    return static_cast<std::uint32_t>(crc);
}

ChunkBody parseChunkBody(const std::string& body, const std::string& technicalId) {
    ChunkBody out;
    const std::string boundary = std::string("--") + kUploadBoundary;
    std::size_t at = 0;
    // Moves `at` past the text on a match; on a mismatch it sets the problem and leaves `at`
    // alone.
    auto expect = [&](const std::string& text, const char* what) {
        if (body.compare(at, text.size(), text) != 0) {
            out.problem = std::string("the body lacks ") + what;
            return false;
        }
        at += text.size();
        return true;
    };
    if (!expect(boundary + "\r\n", "its opening boundary") ||
        !expect("Content-Disposition: form-data; name=\"file\"; filename=\"",
                "the part's Content-Disposition"))
        return out;
    const auto quote = body.find('"', at);
    const auto lineEnd = body.find("\r\n", at);
    // A quote found only after the line end belongs to later data, not to the file name.
    if (quote == std::string::npos || (lineEnd != std::string::npos && lineEnd < quote)) {
        out.problem = "the part's file name is not quoted";
        return out;
    }
    const std::string fileName = body.substr(at, quote - at);
    // For id "abc", "abc.mp3" leaves ".mp3" and "abc" leaves an empty extension, which is
    // accepted. Another name becomes "?", which the next test refuses since it does not start with
    // a dot.
    const std::string extension = fileName.compare(0, technicalId.size(), technicalId) == 0
                                      ? fileName.substr(technicalId.size())
                                      : std::string("?");
    if (!extension.empty() &&
        (extension[0] != '.' || extension.find_first_of("/\\?") != std::string::npos)) {
        out.problem = "the part's file name is not the job's id with an extension";
        return out;
    }
    at = quote + 1;
    if (!expect("\r\nContent-Length: ", "the part's Content-Length"))
        return out;
    std::size_t digits = 0;
    while (at + digits < body.size() && std::isdigit(static_cast<unsigned char>(body[at + digits])))
        ++digits;
    // Twelve digits at most keep stoull from overflowing and a 64-bit `at + length` from wrapping.
    if (digits == 0 || digits > 12) {
        out.problem = "the part's Content-Length is not a number";
        return out;
    }
    const std::size_t length = std::stoull(body.substr(at, digits));
    at += digits;
    if (!expect("\r\nContent-Type: audio/mpeg\r\n\r\n",
                "the part's Content-Type and the blank line"))
        return out;
    if (body.size() < at + length) {
        out.problem = "the part is shorter than its Content-Length";
        return out;
    }
    // The stated length finds the end of the data, so the chunk may itself contain line breaks or
    // boundary text.
    const std::size_t bytesAt = at;
    at += length;
    if (!expect("\r\n\r\n" + boundary + "--\r\n", "its closing boundary"))
        return out;
    if (at != body.size()) {
        out.problem = "bytes follow the closing boundary";
        return out;
    }
    // Set only on success. A chunk of length 0 also gives empty bytes, so `problem` is what tells
    // success from refusal.
    out.bytes = std::string_view(body).substr(bytesAt, length);
    return out;
}

} // namespace kafake
