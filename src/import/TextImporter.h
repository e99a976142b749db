#pragma once

#include "commands/DocumentCommand.h"
#include "utils/kastr.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Command;
class Project;
enum class DocxErrorKind;
class Text;

namespace ka::rtf {
class KaDocument;
}

/// Turns RTF, DOCX and plain-text files, and RTF or DOCX held in memory, into new texts of a
/// project. Each import is one undo step in undo context 14: the text is created and filled,
/// an embedded comment block ("###comment_start###" ... "###comment_end###") becomes a memo,
/// a memo is ensured, paragraph numbers "1.<tab>", "2.<tab>" ... are removed when every
/// paragraph has its number, speaker labels become speakers and written timestamps become
/// timestamp markers.
///
/// Files are read whole into memory (RTF and plain text) or read in place (DOCX, only its two
/// parts, through `DocxReader`); nothing is written to disk.
///
/// One importer serves one batch: the timestamp question is asked once per notation for all
/// its imports. A file that cannot be read, and an import that fails half-way, show the file
/// error (`FILE_ERROR`) through `UserMessages` and leave project and undo history as they
/// were; a word-processing file refused for a cause its reader names (two entries of one name,
/// too many entries, a part that differs from its records, too many namespaces, too little
/// memory) shows that cause's text instead (`docxRefusalText`). A word-processing, RTF or
/// plain-text file that would take more than `kDecodedSizeBudget` once decoded (the parts a package
/// inflates for the parser, the text each gives), an RTF file larger than `kRtfFileBudget` and a
/// plain-text file larger than `kDecodedSizeBudget` are refused before that cost with a message
/// naming the file
/// (`IMPORT_TOO_LARGE`).
/// GUI thread only.
class TextImporter {
public:
    using TimestampAnswers = DocumentCommand::TimestampContext;

    /// A null answers map is replaced by a new empty one.
    TextImporter(const std::shared_ptr<Project>& project,
                 const std::shared_ptr<TimestampAnswers>& timestampAnswers = nullptr);

    /// The imports report their progress to the thread's `WorkProgress` in this many steps:
    /// each file of a batch its equal share, within it each phase (reading, building, the
    /// memo, the numbers, the speakers, the timestamps) a part of that.
    static constexpr std::size_t IMPORT_STEPS = 1000;

    /// Most bytes one word-processing or RTF file may take once decoded: the inflated parts a
    /// package's parser reads, the text either gives as UTF-16. A main part of this size holds
    /// thousands of pages; parsing one of deeply nested elements takes seconds.
    static constexpr std::uint64_t kDecodedSizeBudget = 64ull * 1024 * 1024;
    /// Most bytes of an RTF file, which is read whole: its pictures, which the import leaves
    /// out, take most of a large one.
    static constexpr std::uint64_t kRtfFileBudget = 4 * kDecodedSizeBudget;

    /// Imports every path in order, also after a failed one; true when at least one import
    /// succeeded.
    bool import(const wxArrayString& paths);
    /// Chooses the reader by the extension (".rtf", ".docx", ".txt" in any case); any other
    /// extension returns false without a message. The first successful import of the importer
    /// becomes the text to auto-load.
    bool import(const std::filesystem::path& path);

    bool importTxt(const std::filesystem::path& path);
    bool importRtf(const std::filesystem::path& path);
    bool importDocx(const std::filesystem::path& path);

    /// Imports UTF-8 text as a new text with the title; bytes that are not UTF-8 become U+FFFD.
    /// False (without a message) when the import failed and was taken back.
    bool importPlainText(const kastr& title, const std::string& utf8Text);
    /// RTF held in memory; false without a message when it cannot be read.
    bool importRTFString(const kastr& title, const std::string& rtf, const kastr& mediaFile,
                         const kastr& memo, const std::vector<int>& memoParaStarts);
    /// A DOCX package held in memory; false without a message when it cannot be read.
    bool importDocxString(const kastr& title, std::string docx, const kastr& mediaFile,
                          const kastr& memo, const std::vector<int>& memoParaStarts);

    /// The common end of every import (see the class comment); the memo, when not empty, is
    /// appended to the text's first memo with its paragraph starts (relative to the memo's
    /// start). When anything throws, everything the import did is taken back and the result is
    /// false; project and undo history are then as before.
    bool finishTextImport(const kastr& title, const ka::rtf::KaDocument& model,
                          const kastr& mediaFile, const kastr& memo,
                          const std::vector<int>& memoParaStarts);

    /// Moves the text's first comment block (both markers included) into a new memo of the
    /// text with its formatting, and removes the markers from the memo. Only the empty
    /// paragraph that the block leaves behind in the text is deleted, and a first memo
    /// paragraph left empty by the start marker. Commands run grouped with `bundleTarget`.
    static void extractImportComment(Command* bundleTarget, const std::shared_ptr<Text>& text);

    /// Runs `body` as one undo step of the take-over context (14) on the project's stack: the
    /// context's start command, the commands `body` executes (it gets the start command, to
    /// bundle them with), the context's end. A redo executes the very same commands again. When
    /// `body` throws, everything it did is taken back, project and undo history are as before,
    /// and the exception passes on. GUI thread.
    static void runAsOneUndoStep(const std::shared_ptr<Project>& project,
                                 const std::function<void(Command* start)>& body);

    /// Shows `FILE_ERROR` with the file name.
    void showFileErrorDlg(const wxString& fileName) const;
    /// The refusal of a word-processing file, naming its cause: one text per kind, `FILE_ERROR`
    /// for `DAMAGED`.
    static wxString docxRefusalText(const wxString& fileName, DocxErrorKind kind);
    void showDocxRefusalDlg(const wxString& fileName, DocxErrorKind kind) const;
    /// The budget's refusal, naming the file (and logged).
    void showTooLargeDlg(const wxString& fileName) const;
    /// Whether the model stays within `kDecodedSizeBudget`: its text as UTF-16, and each of its
    /// elements and formatting commands at what it takes in memory, so that formatting switched
    /// on and off around every letter counts too.
    static bool withinBudget(const ka::rtf::KaDocument& model);
    /// What the budget charges an element of the model besides its text, and each of its
    /// formatting commands (a list node and a shared command, about).
    static constexpr std::uint64_t kElementCost = 128;
    static constexpr std::uint64_t kCommandCost = 48;

    std::shared_ptr<Text> getTextToAutoLoad() const { return textToAutoLoad_; }

    void doSkipTsReplacement() { skipTsReplacement_ = true; }
    void doSkipPersonDetection() { skipPersonDetection_ = true; }
    void doSkipEmptyMemoCreation() { skipEmptyMemoCreation_ = true; }

    /// The text of a plain-text file as UTF-8, its lines each ended by a paragraph sign: a
    /// byte-order mark selects UTF-16 or UTF-32 of either byte order; otherwise the bytes are
    /// read as the exchange files' sources are (`RefiSourceText::decode`): UTF-8 with U+FFFD
    /// for each invalid sequence (counted in `replaced`), windows-1252 only when most bytes
    /// above 0x7F are not UTF-8. Lines end at CR LF, LF or CR.
    static std::string decodePlainText(const std::string& bytes, std::size_t* replaced = nullptr);

private:
    /// The current file's `phase` of `IMPORT_PHASES` done.
    void stepPhase(std::size_t phase) const;
    static constexpr std::size_t IMPORT_PHASES = 7;

    void runImport(Command* start, const kastr& title, const ka::rtf::KaDocument& model,
                   const kastr& mediaFile, const kastr& memo,
                   const std::vector<int>& memoParaStarts);
    /// Deletes "1.<tab>", "2.<tab>" ... at the paragraph starts when every paragraph has its
    /// number; nothing otherwise.
    static void removeParagraphNumbers(const std::shared_ptr<Text>& text, Command* bundleTarget);

    std::shared_ptr<TimestampAnswers> timestampAnswers_;
    bool skipTsReplacement_ = false;
    bool skipPersonDetection_ = false;
    bool skipEmptyMemoCreation_ = false;
    /// The last `finishTextImport` failed for want of memory.
    bool outOfMemory_ = false;
    std::shared_ptr<Text> textToAutoLoad_;
    std::shared_ptr<Project> project_;
    /// The current file's share of the steps.
    std::size_t progressFrom_ = 0;
    std::size_t progressTo_ = IMPORT_STEPS;
};
