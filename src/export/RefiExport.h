#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

class Document;
class Project;
struct DocxOptions;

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

    /// The writer of the sources' ".docx" copies: the DOCX text export with the options, without
    /// the texts' time offsets. The options are taken before the export (see `DocxOptions`);
    /// the writer may run on any thread.
    static DocxWriter docxWriter(const DocxOptions& options);

    /// The archive: "project.qde" (named after the target's stem), the folder "sources/", then
    /// for each text and note "sources/<guid>.txt" and, with a `docx` writer,
    /// "sources/<guid>.docx" (named by the document's "richTextPath"), every entry deflated at
    /// the maximum level. With an empty writer the archive holds the ".txt" copies only and no
    /// "richTextPath" is written. The entries are compressed on as many worker threads as the
    /// machine has cores and written in that order; the DOCX copies join the bytes all packages
    /// share, compressed once per export. Reports one step per source to the thread's work
    /// progress and stops between them (and between pieces of the project document) when it is
    /// asked to.
    static bool writeQdpxFile(const std::shared_ptr<Project>& project,
                              const std::filesystem::path& path, const DocxWriter& docx,
                              std::string* error = nullptr);
    /// The codebook. A project without codes gives an error: the format needs at least one.
    static bool writeQdcFile(const std::shared_ptr<Project>& project,
                             const std::filesystem::path& path, std::string* error = nullptr);

    /// Writes the archive into the stream (seekable); the project document is validated while
    /// the entries are written, and the stream is good only when both succeeded. Raises
    /// std::runtime_error with the reason (the stream then holds no usable archive). `workers`
    /// is the number of compressing threads, 0 for as many as the machine has cores; the
    /// entries inflate to the same bytes whatever the number.
    static void writeQdpx(const std::shared_ptr<Project>& project, const std::string& projectName,
                          const DocxWriter& docx, std::ostream& out, unsigned workers = 0);
    /// The archive's bytes, validated; raises std::runtime_error with the reason.
    static std::string buildQdpx(const std::shared_ptr<Project>& project,
                                 const std::string& projectName, const DocxWriter& docx,
                                 unsigned workers = 0);
    /// The codebook's printed text, validated; raises std::runtime_error with the reason.
    static std::string buildQdc(const std::shared_ptr<Project>& project);
};
