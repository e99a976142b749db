#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

class Document;
class Project;

/// Writing REFI-QDA files: the project archive (".qdpx") and the codebook (".qdc"). The main
/// window calls these with a snapshot of the project, the archive on a worker thread.
///
/// Both documents are validated against the built-in schemas before anything is written, and
/// the target is replaced atomically (a temporary file beside it, then a rename): on any failure
/// the previous file stays byte-identical, no temporary file is left, false is returned and
/// `error` (when given) tells why in one line. The XML library must be initialised.
class RefiExport {
public:
    /// Writes the DOCX copy of a document (the bytes of a ".docx" file); it raises on failure.
    using DocxWriter = std::function<std::string(const std::shared_ptr<Document>&)>;

    /// Replaces the writer of the sources' ".docx" copies; by default the DOCX text export
    /// writes them, without the texts' time offsets. With an empty writer the archive holds the
    /// ".txt" copies only and no "richTextPath" is written.
    static void setDocxWriter(DocxWriter writer);
    /// The writer installed by default.
    static DocxWriter defaultDocxWriter();

    /// The archive: "project.qde" (named after the target's stem), the folder "sources/", then
    /// for each text and note "sources/<guid>.txt" and "sources/<guid>.docx" (named by the
    /// document's "richTextPath"), every entry deflated at the maximum level. The entries are
    /// compressed on as many worker threads as the machine has cores and written in that order;
    /// the DOCX copies join the bytes all packages share, compressed once per export.
    static bool writeQdpxFile(const std::shared_ptr<Project>& project,
                              const std::filesystem::path& path, std::string* error = nullptr);
    /// The codebook. A project without codes gives an error: the format needs at least one.
    static bool writeQdcFile(const std::shared_ptr<Project>& project,
                             const std::filesystem::path& path, std::string* error = nullptr);

    /// Writes the archive into the stream (seekable); the project document is validated while
    /// the entries are written, and the stream is good only when both succeeded. Raises
    /// std::runtime_error with the reason (the stream then holds no usable archive). `workers`
    /// is the number of compressing threads, 0 for as many as the machine has cores; the
    /// entries inflate to the same bytes whatever the number.
    static void writeQdpx(const std::shared_ptr<Project>& project, const std::string& projectName,
                          std::ostream& out, unsigned workers = 0);
    /// The archive's bytes, validated; raises std::runtime_error with the reason.
    static std::string buildQdpx(const std::shared_ptr<Project>& project,
                                 const std::string& projectName, unsigned workers = 0);
    /// The codebook's printed text, validated; raises std::runtime_error with the reason.
    static std::string buildQdc(const std::shared_ptr<Project>& project);
};
