#pragma once

#include "import/ProjectLoader.h"
#include "import/rtf/KaDocument.h"
#include "import/rtf/KaDocumentUtils.h"

#include "utils/kastr.h"

#include <wx/string.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Code;
class Coding;
enum class DocxErrorKind;
class Document;
class DocxPackageReader;
class Group;
class LifeCycle;
class Memo;
class Memoable;
class RefiSourceText;
class Text;
class XmlElement;
template <class Result> class OrderedJobs;
class XmlTree;
class ZipEntryReader;
struct ZipPackedEntry;
struct RefiReading;

/// Reads a REFI-QDA project archive (".qdpx") or codebook (".qdc") into a new project: the code
/// tree with colours and memos, and for an archive the text sources with their codings and
/// comments, the notes as memos and the sets as groups.
///
/// The archive is never unpacked: its entries are read by name into memory through
/// `ZipEntryReader` and its limits. "internal://" names an entry of the sources folder only.
/// Files outside the archive ("relative://", which must stay inside the opened file's folder,
/// and "absolute://"; ".txt" as plain text, ".docx" and ".rtf" as rich text, nothing else) are
/// read only when the user agrees: the loader asks once through `UserMessages`, listing them,
/// and every file so read is named in the warnings. Without a yes they are not read.
///
/// A text is its plain-text representation, which the selections count; the way a file counts
/// (UTF-16 units or code points, CR LF as one or two) is decided once per file from its
/// selections. When the source's word-processing copy ("richTextPath") holds the same text, the
/// text is made from that copy, so its line breaks, paragraphs and styles come back. Sources
/// are read one at a time and only their position mappings kept; every entry is inflated at
/// most once; decoded text beyond `Options::decodedTextBudget` refuses the archive. All or nothing,
/// like every loader: any failure returns false with one line in `getLastError` and leaves no
/// project. GUI thread.
class RefiProjectLoader : public ProjectLoader {
public:
    struct Options {
        /// Turn speaker designators at paragraph starts into speakers (one bulk command per
        /// text), with this limit of words before the colon.
        bool detectSpeakers = false;
        int speakerWords = 3;
        /// Turn written timestamps into timestamp markers; the user is asked once per file.
        bool replaceTimestamps = true;
        /// Most memory the decoded texts of one import may take (UTF-16); an archive that
        /// would need more is refused with one error naming the limit.
        std::uint64_t decodedTextBudget = kDecodedTextBudget;
    };

    /// The default budget of decoded text per import.
    static constexpr std::uint64_t kDecodedTextBudget = 256ull * 1024 * 1024;

    RefiProjectLoader();
    explicit RefiProjectLoader(Options options);
    ~RefiProjectLoader() override;

    bool loadProject(const std::filesystem::path& path) override;

    /// Warnings collected by the last load, in order, as full lines for the user.
    const std::vector<std::string>& getWarnings() const { return warnings_; }
    /// Why the last load failed, as a package's refusal is told (`DAMAGED` for every cause
    /// without a message of its own, and after a load that succeeded).
    DocxErrorKind getRefusalKind() const { return refusalKind_; }

    /// The text of the question whether files outside the archive are read too (the files
    /// follow as lines); a yes reads them.
    static wxString outsideSourcesQuestion();

protected:
    void loadCodes() override;
    void loadTexts() override;
    void loadGroups() override;

private:
    struct NoteUse;
    struct CachedEntry {
        int users = 0;
        std::shared_ptr<const std::string> bytes;
    };
    using EntryRef = std::map<std::string, CachedEntry>::iterator;
    /// The entries of the archive that a source or note may read, looked up once when their
    /// users are counted: each distinct entry once in `entries`, and for every way of naming
    /// one the index of the entry there (or -1).
    struct NamedEntries {
        const XmlElement* element = nullptr;
        std::vector<EntryRef> entries;
        bool counted = false; ///< counted as a user of each of `entries`, until it is done
        int plain = -1;       ///< the entry of "plainTextPath"
        int rich = -1;        ///< the entry of "richTextPath"
        /// Notes: the entries named after the guid (as written, else as its key) with ".txt",
        /// ".docx" and ".rtf"; looked up only where the paths leave them a use.
        int byGuid[3] = {-1, -1, -1};
        const EntryRef* entry(int index) const { return index < 0 ? nullptr : &entries[index]; }
    };

    bool readDocument(const std::filesystem::path& path);
    void loadNotes();
    void ensureSingleMemos();
    void replaceTimestamps();
    void restoreLifeCycles();
    void clear();

    /// The plain text of a source or note: from its "plainTextPath", else from its
    /// "PlainTextContent", else (notes only) from the entry named after its guid. Null when
    /// there is none; `richOnly` is then set when a word-processing file stands in its place.
    std::unique_ptr<RefiSourceText> plainTextOf(const XmlElement* element, bool note,
                                                const NamedEntries& named, bool& richOnly);
    /// The bytes of the file outside the archive that a path attribute ("plainTextPath" or
    /// "richTextPath") names, when the user agreed and it may be read; else null.
    std::shared_ptr<const std::string> readOutside(std::u16string_view value,
                                                   std::string_view slot);
    /// The text of a plain-text file, counted against the budget; a text with invalid UTF-8
    /// gives one warning naming the element.
    std::unique_ptr<RefiSourceText> decodeSource(const std::string& bytes,
                                                 const XmlElement* element, kastr buffer = {});
    /// The file outside the archive that a path attribute names, when it may be offered: an
    /// importable kind for the slot, an existing file, "relative://" inside the folder.
    std::optional<std::filesystem::path> outsideFile(std::u16string_view value,
                                                     std::string_view slot) const;
    /// Collects the files outside the archive that sources and notes name and, if there are
    /// any, asks once whether they are read.
    void askForOutsideSources();
    /// The word-processing file of a source or note: the ".docx" or ".rtf" of "richTextPath",
    /// for a note also the entry named after its guid (".docx" before ".rtf"); its bytes (null
    /// when there is none or it cannot be read) and whether it is RTF.
    /// An entry that nobody else names comes packed and is inflated where it is parsed.
    struct WordFile {
        std::shared_ptr<const std::string> bytes;
        std::shared_ptr<ZipPackedEntry> packed;
        bool rtf = false;
        bool present() const { return bytes || packed; }
        /// The bytes it takes once inflated.
        std::size_t heldBytes() const;
    };
    /// The word-processing file in the entry, packed when no other source or note names it.
    WordFile wordEntry(const EntryRef& entry, bool rtf);
    WordFile wordFileOf(const XmlElement* element, bool note, const NamedEntries& named);
    struct ParseBudget;
    /// The parsing half, on any thread with a reader of its own: the document, or nothing with
    /// the log line that says why in `problem`. A package's parts are parsed only once their
    /// declared size fits in `budget` beside the other parses.
    static std::optional<ka::rtf::KaDocument> parseWordFile(WordFile file, const wxString& name,
                                                            DocxPackageReader& reader,
                                                            ParseBudget& budget, wxString& problem);
    /// A word-processing file read for parsing, and what parsing it gave.
    struct WordParse {
        WordFile file;
        wxString name; ///< the element's name, for the problem's text
        std::optional<ka::rtf::KaDocument> model;
        /// Notes: the model made content where it was parsed (the model is then let go).
        std::optional<KaDocumentUtils::Content> content;
        wxString problem;
    };
    /// Parses the files that were read, on workers (each with a reader of its own); each file's
    /// bytes are let go once it is parsed.
    void parseWordFiles(const std::vector<WordParse*>& parses);
    /// Starts `parseWordFiles` and returns at once; the parses are done when every result of
    /// the jobs was taken (null when there was nothing to parse). The parses must outlive the
    /// jobs, and only one set of jobs may run at a time: they share the readers.
    std::unique_ptr<OrderedJobs<bool>> startWordParses(const std::vector<WordParse*>& parses);
    /// A text made from the source's word-processing copy ("richTextPath", parsed into `model`),
    /// when its text is the plain text's `content` (line ends may be line breaks there); null
    /// otherwise.
    std::shared_ptr<Text> richTextMatching(const XmlElement* element, const kastr& content,
                                           std::optional<ka::rtf::KaDocument> model);
    /// The entry of the sources folder with that file name (folder and name in any case).
    std::optional<std::string> entryName(std::string_view fileName) const;
    /// The entry that a path attribute names inside the archive: "internal://" and, as some
    /// producers write it, a file name without a scheme.
    std::optional<std::string> sourceEntryOf(std::u16string_view value) const;
    /// Looks up the entries a source or note may read.
    NamedEntries lookUpEntries(const XmlElement* element, bool note);
    /// Counts, for every entry, the sources and notes that name it (sources first, then notes,
    /// each in document order, as `namedEntries` takes them).
    void countEntryUsers();
    /// The entries of the `index`-th source or note (counting sources first), as they were
    /// counted; looked up again, uncounted, for an element that was not.
    NamedEntries& namedEntries(const XmlElement* element, std::size_t index, bool note);
    /// A source or note has been read: entries that nobody else names are let go.
    void doneWith(NamedEntries& named);
    /// An entry's bytes, inflated at most once per import while others still name it.
    std::shared_ptr<const std::string> readEntry(const EntryRef& entry);
    /// Counts decoded text against the budget; throws past it.
    void chargeDecoded(std::size_t units);
    /// Charges the uses of a text the archive holds once (a note used many times): each use
    /// is a document of its own, which costs its whole weight in the project (its UTF-16 text,
    /// the UTF-8 text of the project file twice while it is written, a few hundred bytes a
    /// paragraph, and the memo with its comment and records however short its text), while the
    /// archive grows by a reference of a few dozen bytes for it. What decoding the text charged
    /// is counted in. Throws like `chargeDecoded`.
    void chargeUses(std::size_t units, std::size_t paragraphs, std::size_t uses);
    /// What a unit and a paragraph of a copy cost against the budget, and each copy besides
    /// (as measured, rounded up: a one-letter note costs about 2.5 KB a use).
    static constexpr std::uint64_t kCopyBytesPerUnit = 6;
    static constexpr std::uint64_t kCopyBytesPerParagraph = 512;
    static constexpr std::uint64_t kCopyBytesPerUse = 2048;
    /// Refuses, before anything is decoded, an archive whose plain-text sources alone would
    /// exceed the budget.
    void checkDecodedBudgetAhead();

    /// The content range of a selection, or nothing when it must be dropped.
    std::optional<std::pair<int, int>> selectionRange(const XmlElement* selection,
                                                      const RefiSourceText& source,
                                                      const RefiReading& reading,
                                                      bool& dropped) const;
    void importCoding(const XmlElement* coding, const XmlElement* selection, int start, int length,
                      const std::shared_ptr<Document>& document);
    /// Lists the codings made since the last call, in the order they were made.
    void listCodings();
    using NoteUses = std::pair<std::multimap<std::string, NoteUse>::const_iterator,
                               std::multimap<std::string, NoteUse>::const_iterator>;
    /// Makes the note's memos, one for each of its uses.
    void importNote(const XmlElement* note, NoteUses uses, std::unique_ptr<RefiSourceText> source,
                    std::optional<KaDocumentUtils::Content> rich, bool richOnly,
                    const wxString& problem);
    void importNoteCodings(const XmlElement* note, const std::shared_ptr<Document>& memo,
                           const RefiSourceText& source);
    std::shared_ptr<Memo> addMemo(const std::shared_ptr<Memoable>& owner, const kastr& content,
                                  const std::vector<int>& paraStarts);
    void addWarning(const char* key, const std::string& subject);
    struct GrowingDocument;
    void startValidation(std::shared_ptr<GrowingDocument> document,
                         std::u16string_view schemaLocation);
    void awaitValidation();

    Options options_;
    std::unique_ptr<XmlTree> xml_;
    /// The project document's validation on a worker beside the import (which holds the
    /// document's bytes until it is done): the first problem, empty when it is valid.
    std::unique_ptr<OrderedJobs<std::string>> validation_;
    /// The project document's inflation on a worker, which both readers follow as it grows.
    std::unique_ptr<OrderedJobs<bool>> inflation_;
    std::unique_ptr<ZipEntryReader> archive_;
    std::filesystem::path baseDir_;
    bool outsideAllowed_ = false;
    kastr spare_; ///< the buffer the next text is decoded into (`RefiSourceText::takeContent`)
    std::string sourcesFolder_; ///< the archive's sources folder as spelt there, with "/"
    std::vector<std::string> warnings_;
    std::unique_ptr<RefiReading> reading_;
    std::map<std::string, CachedEntry> entries_;
    /// The entries of each source and then each note, found once when they are counted.
    std::vector<NamedEntries> namedEntries_;
    std::size_t firstNote_ = 0; ///< where the notes start in `namedEntries_`
    NamedEntries uncounted_;    ///< what `namedEntries` gives for an element not counted
    /// One reader for every word-processing package of the import.
    std::vector<std::unique_ptr<DocxPackageReader>> wordReaders_; // those of `parseWordFiles`
    /// How many bytes of word-processing parts the workers may parse at once (the decoded-text
    /// budget); a part larger than that is refused before it is inflated.
    std::unique_ptr<ParseBudget> parseBudget_;
    std::uint64_t decodedBytes_ = 0;
    DocxErrorKind refusalKind_{};

    std::map<std::string, std::shared_ptr<Code>> codesByGuid_;
    std::vector<std::shared_ptr<Code>> codesInOrder_;
    std::map<std::string, std::shared_ptr<Text>> sourcesByGuid_;
    std::vector<std::shared_ptr<Text>> textsInOrder_;
    std::multimap<std::string, NoteUse> noteUses_;
    /// The codings made and not yet listed (`listCodings`).
    std::vector<std::shared_ptr<Coding>> codings_;
    std::vector<std::pair<std::shared_ptr<LifeCycle>, const XmlElement*>> lifeCycles_;
    std::map<const Memoable*, const XmlElement*> descriptions_;
    std::vector<std::shared_ptr<Group>> importedGroups_;
};
