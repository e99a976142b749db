#include "export/RefiExport.h"

#include "export/KaProjectWriter.h"
#include "export/QdcWriter.h"
#include "export/QdeWriter.h"
#include "export/RefiPlainText.h"
#include "export/docx/DocxBuilder.h"
#include "export/docx/DocxOptions.h"
#include "export/docx/DocxTextExporter.h"
#include "files/FileUtils.h"
#include "files/ZipDeflate.h"
#include "utils/OrderedJobs.h"
#include "utils/SafeThread.h"
#include "utils/WorkProgress.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XmlValidator.h"

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <wx/log.h>

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

template <class Text> void validate(const Text& text, const char* what) {
    KaSchemaResolver resolver;
    XmlValidator validator(resolver);
    if (!validator.validate(text))
        throw std::runtime_error(std::string("The ") + what +
                                 " does not validate: " + validator.getLastError());
}

// The project document is written in pieces of this size, each compressed on a worker with the
// end of the piece before as its dictionary, so it deflates almost as tightly as in one go.
constexpr std::size_t QDE_PIECE = std::size_t{1} << 20;
// The longest dictionary deflate can use.
constexpr std::size_t DICTIONARY = std::size_t{32} << 10;
// Workers compressing the project document: enough to keep up with its writer. More would only
// hold more memory each.
constexpr unsigned QDE_WORKERS = 4;
// Pieces of the project document in hand at once (written, not yet compressed).
constexpr std::size_t QDE_PIECES_IN_HAND = 2 * QDE_WORKERS;
// At most this many workers: the validation and the archive's writing are what an export waits
// for once the DOCX copies are made by a few, and every further worker only holds memory of its
// own (measured on the benchmark's project: 8 workers as fast as 15, at 45 MB instead of 73).
constexpr unsigned MAX_WORKERS = 8;

/// As many workers as the process may use cores, at most MAX_WORKERS.
unsigned defaultWorkers() {
    unsigned cores = 0;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&set));
    if (cores == 0)
        cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 1u, MAX_WORKERS);
}

// Jobs started or finished ahead of the archive writer, per worker: enough to keep every
// worker busy while a large entry is written, few enough to keep memory small.
constexpr std::size_t JOBS_AHEAD = 2;
// Sources per job. The entries a job hands over are small (what the DOCX copies share is only
// referred to), but with one entry per job the workers and the archive's writer woke each other
// for every entry, and each wake-up cost about as much processor time as a small entry.
constexpr std::size_t DOCUMENTS_PER_JOB = 8;

/// Compresses the project document's pieces as the writer makes them, each on one of the
/// workers with the end of the piece before as its dictionary, and joins them in order into the
/// entry; a piece's text is dropped as soon as it is compressed and joined. `push` waits while
/// `window` pieces are in hand, so the document is never held whole. The compressed pieces can be
/// read back (`compressedPiece`) on another thread while the document is still being written, so
/// its validation need not wait for its end. The destructor stops and joins every worker, also
/// when the owner leaves by an exception. `push` and `finish` belong to the owning thread.
class QdePipeline {
public:
    QdePipeline(unsigned workers, std::size_t window) : window_(std::max<std::size_t>(1, window)) {
        try {
            for (unsigned i = 0; i < std::max(1u, workers); ++i)
                threads_.push_back(SafeThread::create("RefiExport", &QdePipeline::compress, this));
        } catch (...) {
            stop();
            throw;
        }
    }
    ~QdePipeline() { stop(); }
    QdePipeline(const QdePipeline&) = delete;
    QdePipeline& operator=(const QdePipeline&) = delete;

    /// Hands on the next piece; raises a worker's failure.
    void push(std::string&& bytes) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            drain();
            return pieces_.size() < window_ || failure_;
        });
        if (failure_)
            std::rethrow_exception(failure_);
        Piece& piece = pieces_.emplace_back();
        piece.bytes = std::move(bytes);
        const std::string& before = pieces_.size() > 1 ? pieces_[pieces_.size() - 2].bytes : last_;
        piece.dictionary = before.substr(before.size() - std::min(before.size(), DICTIONARY));
        ++pushed_;
        changed_.notify_all();
    }

    /// The compressed document once every piece is compressed; raises a worker's failure.
    DeflatePiece finish() {
        std::unique_lock lock(mutex_);
        closed_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] {
            drain();
            return pieces_.empty() || failure_;
        });
        if (failure_)
            std::rethrow_exception(failure_);
        // The stream's end is a piece of its own, so that a reader sees exactly the entry's bytes.
        compressed_.push_back(DeflateJoin().finish());
        complete_ = true;
        changed_.notify_all();
        std::size_t bytes = 0;
        for (const DeflatePiece& piece : compressed_)
            bytes += piece.data.size();
        DeflateJoin join;
        join.reserve(bytes);
        for (const DeflatePiece& piece : compressed_)
            join.append(piece);
        return std::move(join).release();
    }

    /// The compressed bytes of piece `index` (the last one ends the stream), waiting until it is
    /// compressed; an empty view past the last one or once the pipeline is abandoned or failed.
    /// The view stays valid while the pipeline lives. Any thread.
    std::string_view compressedPiece(std::size_t index) {
        std::unique_lock lock(mutex_);
        changed_.wait(
            lock, [&] { return index < compressed_.size() || complete_ || stopping_ || failure_; });
        if (index < compressed_.size())
            return compressed_[index].data;
        return {};
    }

    /// No further piece comes: the workers end and a waiting reader gets an empty view.
    void abandon() {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }

private:
    struct Piece {
        std::string bytes;
        std::string dictionary;
        std::optional<DeflatePiece> compressed;
    };

    // Moves the compressed pieces at the front to the joined ones.
    void drain() {
        bool joined = false;
        while (!pieces_.empty() && pieces_.front().compressed) {
            compressed_.push_back(std::move(*pieces_.front().compressed));
            const std::string& bytes = pieces_.front().bytes;
            last_ = bytes.substr(bytes.size() - std::min(bytes.size(), DICTIONARY));
            pieces_.pop_front();
            ++first_;
            joined = true;
        }
        if (joined)
            changed_.notify_all(); // a reader may wait for them
    }

    void compress() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stopping_ || started_ < pushed_ || closed_; });
            if (stopping_ || failure_ || started_ == pushed_)
                return;
            Piece& piece = pieces_[started_++ - first_];
            lock.unlock();
            std::optional<DeflatePiece> result;
            std::exception_ptr failure;
            try {
                result = deflatePiece(piece.bytes, piece.dictionary);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (failure && !failure_)
                failure_ = failure;
            piece.compressed = std::move(result);
            changed_.notify_all();
        }
    }

    void stop() {
        abandon();
        for (auto& thread : threads_)
            if (thread.joinable())
                thread.join();
    }

    const std::size_t window_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> pieces_;            // in hand, the first of them number first_
    std::deque<DeflatePiece> compressed_; // joined, in order (a deque keeps them in place)
    std::string last_; // the end of the last piece joined: the next one's dictionary
    std::size_t first_ = 0;
    std::size_t pushed_ = 0;
    std::size_t started_ = 0; // pieces given to a worker
    bool closed_ = false;     // no piece follows
    bool complete_ = false;   // the stream's end is joined
    bool stopping_ = false;   // the workers end
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

/// Abandons the pipeline when the scope ends, so that a reader waiting for its pieces returns
/// before its thread is joined (declared after the reader's jobs, it ends before them).
class AbandonOnExit {
public:
    explicit AbandonOnExit(QdePipeline& pipeline) : pipeline_(pipeline) {}
    ~AbandonOnExit() { pipeline_.abandon(); }
    AbandonOnExit(const AbandonOnExit&) = delete;
    AbandonOnExit& operator=(const AbandonOnExit&) = delete;

private:
    QdePipeline& pipeline_;
};

/// The deflated DOCX copy: the runs every package shares are referred to as they were compressed
/// once (`shared`, by the index of `DocxBuilder::sharedPackageBytes`, which must outlive the
/// entry); the compressed data of the package's own deflated parts is stored as it is (deflating
/// it again only lengthened it); the rest (headers, directory, the fonts' first bytes) is
/// deflated here. Those bytes are short and unlike what comes before them, so they get no
/// dictionary: loading one cost more than it saved.
DeflateRuns deflatePackage(const std::string& package, const std::vector<DeflatePiece>& shared) {
    const std::string_view bytes(package);
    DeflateRuns entry;
    std::size_t done = 0;
    for (const DocxBuilder::CompressedRun& run : DocxBuilder::findCompressedRuns(package)) {
        entry.appendBytes(bytes.substr(done, run.offset - done));
        if (run.shared == DocxBuilder::CompressedRun::OWN)
            entry.appendStored(bytes.substr(run.offset, run.size));
        else
            entry.appendShared(shared.at(run.shared));
        done = run.offset + run.size;
    }
    entry.appendBytes(bytes.substr(done));
    entry.finish();
    return entry;
}

bool fail(const fs::path& path, const std::string& reason, std::string* error) {
    wxLogWarning("REFI-QDA export to '%s' failed: %s", wxString::FromUTF8(path.string()),
                 wxString::FromUTF8(reason));
    if (error)
        *error = reason;
    return false;
}

} // namespace

RefiExport::DocxWriter RefiExport::docxWriter(const DocxOptions& options) {
    // The DOCX copy of a source as the DOCX text export writes it, timestamps without the
    // text's time offset (as in the plain-text copy).
    return [options](const std::shared_ptr<Document>& document) {
        DocxTextExporter exporter;
        exporter.setDocxOptions(options);
        exporter.setUseTimeOffset(false);
        return exporter.exportToPackage(document);
    };
}

void RefiExport::writeQdpx(const std::shared_ptr<Project>& project, const std::string& projectName,
                           const DocxWriter& docx, std::ostream& out, unsigned workers) {
    if (workers == 0)
        workers = defaultWorkers();
    // What every DOCX copy shares is compressed first, while the project document is written.
    const std::vector<std::string_view>& sharedBytes = DocxBuilder::sharedPackageBytes();
    std::optional<OrderedJobs<DeflatePiece>> sharedJobs;
    if (docx)
        sharedJobs.emplace(
            sharedBytes.size(), [&](std::size_t i) { return deflatePiece(sharedBytes[i]); },
            workers, sharedBytes.size(), "RefiExport");

    // The jobs of the sources, started once the project document is compressed: for each
    // document its ".txt" and its ".docx" copy, in the archive's order. Workers only read the
    // snapshot. (Run beside the document's writer they made neither faster, and held more.)
    QdeWriter writer(project, static_cast<bool>(docx));
    const auto& documents = writer.getDocumentUuidMap();
    // Taken before the first job starts; the DOCX copies' entries refer to them.
    std::vector<DeflatePiece> shared;
    // A job's entries: for each of its documents the ".txt" and the ".docx" copy, in the
    // archive's order.
    const auto job = [&](std::size_t batch) {
        std::vector<DeflateRuns> entries;
        const std::size_t end = std::min(documents.size(), (batch + 1) * DOCUMENTS_PER_JOB);
        for (std::size_t document = batch * DOCUMENTS_PER_JOB; document < end; ++document) {
            DeflateRuns text;
            text.appendBytes(RefiPlainText(*documents[document].first).utf8());
            text.finish();
            entries.push_back(std::move(text));
            if (docx)
                entries.push_back(deflatePackage(docx(documents[document].first), shared));
        }
        return entries;
    };

    // The project document is compressed piece by piece while it is written. Its validation,
    // the longest single task, reads it back from the compressed pieces as they come (which also
    // checks them), beside the writer and then the sources' jobs; its result is awaited before
    // the archive is finished.
    QdePipeline pipeline(std::min(workers, QDE_WORKERS), QDE_PIECES_IN_HAND);
    OrderedJobs<bool> validation(
        1,
        [&](std::size_t) {
            // A document abandoned before its first piece (the export was stopped or failed at
            // once) is not parsed: the XML library leaks its reader when its input ends before
            // the reader is made.
            if (pipeline.compressedPiece(0).empty())
                return false;
            std::size_t piece = 0;
            InflateReader document([&] { return pipeline.compressedPiece(piece++); });
            validate([&](char* buffer, std::size_t size) { return document.read(buffer, size); },
                     "project document");
            return true;
        },
        1, 1, "RefiExport validation");
    const AbandonOnExit abandon(pipeline);
    writer.write(
        projectName,
        [&](std::string&& piece) {
            WorkProgress::checkCurrentStop();
            pipeline.push(std::move(piece));
        },
        QDE_PIECE);
    const DeflatePiece qde = pipeline.finish();
    while (sharedJobs && sharedJobs->hasNext())
        shared.push_back(sharedJobs->next());
    sharedJobs.reset();
    OrderedJobs<std::vector<DeflateRuns>> jobs((documents.size() + DOCUMENTS_PER_JOB - 1) /
                                                   DOCUMENTS_PER_JOB,
                                               job, workers, JOBS_AHEAD * workers, "RefiExport");

    const Poco::DateTime now;
    Poco::Zip::Compress zip(out, true);
    addDeflatedEntry(zip, "project.qde", qde, now);
    zip.addDirectory(Poco::Path("sources/", Poco::Path::PATH_UNIX), now);
    std::vector<DeflateRuns> entries;
    std::size_t entry = 0;
    // One step per source, and one for the project document before them.
    WorkProgress::setCurrentTotal(documents.size() + 1);
    std::size_t written = 1;
    WorkProgress::stepCurrent(written);
    for (const auto& [document, guid] : documents) {
        WorkProgress::stepCurrent(written++);
        if (entry == entries.size()) {
            entries = jobs.next();
            entry = 0;
        }
        addDeflatedEntry(zip, "sources/" + guid + ".txt", entries.at(entry++), now);
        if (docx)
            addDeflatedEntry(zip, "sources/" + guid + ".docx", entries.at(entry++), now);
    }
    validation.next();
    WorkProgress::stepCurrent(written);
    zip.close();
    if (!out)
        throw std::runtime_error("The archive could not be written");
}

std::string RefiExport::buildQdpx(const std::shared_ptr<Project>& project,
                                  const std::string& projectName, const DocxWriter& docx,
                                  unsigned workers) {
    std::ostringstream bytes(std::ios::binary | std::ios::out);
    writeQdpx(project, projectName, docx, bytes, workers);
    return std::move(bytes).str();
}

std::string RefiExport::buildQdc(const std::shared_ptr<Project>& project) {
    QdcWriter writer(project);
    if (!writer.hasCodes())
        throw std::runtime_error("The project has no codes: a codebook needs at least one");
    std::string text = KaProjectWriter::printDocument(writer.getDocument());
    validate(text, "codebook");
    return text;
}

bool RefiExport::writeQdpxFile(const std::shared_ptr<Project>& project, const fs::path& path,
                               const DocxWriter& docx, std::string* error) {
    try {
        // Written straight into the temporary file beside the target, which then replaces it:
        // the archive of a large project with DOCX copies is hundreds of megabytes, which need
        // neither be held in memory nor copied from another folder.
        try {
            FileUtils::replaceFileWith(path, [&](std::ostream& out) {
                writeQdpx(project, path.stem().string(), docx, out);
            });
        } catch (const std::ios_base::failure&) {
            throw std::runtime_error("Cannot write the archive: " +
                                     std::string(std::strerror(errno)));
        }
        return true;
    } catch (const std::exception& e) {
        return fail(path, e.what(), error);
    }
}

bool RefiExport::writeQdcFile(const std::shared_ptr<Project>& project, const fs::path& path,
                              std::string* error) {
    std::string text;
    try {
        text = buildQdc(project);
    } catch (const std::exception& e) {
        return fail(path, e.what(), error);
    }
    const bool written = FileUtils::streamOperation(path, [&](FileUtils::OutStream& out) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return static_cast<bool>(out);
    });
    if (!written)
        return fail(path, "Could not write the file " + path.string(), error);
    return true;
}
