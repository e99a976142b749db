#pragma once

#include "analysis/SearchFilterData.h"
#include "export/views/DocxViewExporterBase.h"

#include <filesystem>

/// The search view as a document: its title, the search (term, range, settings) and the hits
/// as the result editor shows them. Writes no comment area, so its warnings flag stays off.
class DocxSearchViewExporter : public DocxViewExporterBase {
public:
    /// wordRange: the words shown around a hit in the word-count mode, as
    /// `wordRangeFromPreferences` gives it when the export is set up; the export itself reads
    /// no preference.
    DocxSearchViewExporter(SearchFilterData filter, Block* startBlock, int wordRange);

    /// The word range preference as a plain decimal number, 0 for text that is not one. GUI
    /// thread.
    static int wordRangeFromPreferences();

    /// Builds the document and writes the package; raises when it cannot be written.
    void doExport(const std::filesystem::path& target);

    void exportHeaderArea(DocxBuilder& target, const SearchFilterData& filter);
    /// The "Search results" heading (also without hits), then the passage text area.
    void exportTextArea(DocxBuilder& target, const Block* startBlock);

private:
    SearchFilterData filter_;
    Block* startBlock_;
    int wordRange_;
};
