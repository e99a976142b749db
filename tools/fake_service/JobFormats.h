#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kafake {

// The byte formats of the transcription jobs, read and written the way the service does:
// written apart from the program's own client code.

/// Why an "encryptionKey" is refused, "" when it is Base64 of a DER X.509 public key in lines of
/// 72 characters, each ended by a line feed (the last may be shorter), with a valid point of
/// secp256k1.
std::string encryptionKeyProblem(const std::string& key);

/// ECIES on secp256k1 with SHA-1 in DHAES mode, without a label, to that key (as
/// `encryptionKeyProblem` accepts it).
std::string encryptForJob(const std::string& key, const std::string& plaintext);

/// The zlib CRC-32 of bytes.
std::uint32_t crc32Of(std::string_view bytes);

/// The chunk bytes of an upload body, or the reason it is refused. The body must be exactly:
/// "--karecognitionUpload" CRLF `Content-Disposition: form-data; name="file"; filename="<id><ext>"`
/// CRLF "Content-Length: <n>" CRLF "Content-Type: audio/mpeg" CRLF CRLF <n bytes> CRLF CRLF
/// "--karecognitionUpload--" CRLF, with the file name the job's id and an extension (or none).
/// `bytes` points into `body` (no copy of a chunk of many megabytes): it lives as long as `body`.
struct ChunkBody {
    std::string_view bytes;
    std::string problem;
};
ChunkBody parseChunkBody(const std::string& body, const std::string& technicalId);

/// The boundary of the upload bodies.
inline constexpr const char* kUploadBoundary = "karecognitionUpload";

} // namespace kafake
