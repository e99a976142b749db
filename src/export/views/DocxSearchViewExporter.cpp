/*
 * Writes the search view into the inherited builder: the title, then a header that describes the
 * filter, then the hits, and at last the package. The header turns the filter's state into lines
 * of UI text and looks up the listed items through weak pointers, so items deleted since the
 * search drop out. The hits are left to the passage export of the base class, which starts from
 * the block given at construction.
 */
#include "export/views/DocxSearchViewExporter.h"

#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Group.h"
#include "data/Text.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include <utility>

namespace {

std::string docxSearchViewExporterText(const char* key) {
    return Converter::wxstr2str(uiText(key));
}

// One template for texts, groups and AI dialogs, which need only a getName. Each item is locked
// while its name is read; an expired one writes nothing.
template <class Item>
void exportLabels(DocxViewExporterBase& exporter, DocxBuilder& target,
                  const std::vector<std::weak_ptr<Item>>& items) {
    for (const auto& weak : items)
        if (const auto item = weak.lock())
            exporter.exportLabelItem(target, Converter::kastr2str(item->getName()));
}

/// The format with its first "%d" replaced by the number (the texts of every language hold
/// one); a format without it stays as it is.
std::string withNumber(std::string format, int number) {
    // A plain replacement and not a printf call, so any other percent sign in the text stays as it
    // is: "%d words" with 5 becomes "5 words".
    const auto at = format.find("%d");
    if (at != std::string::npos)
        format.replace(at, 2, std::to_string(number));
    return format;
}

} // namespace

DocxSearchViewExporter::DocxSearchViewExporter(SearchFilterData filter, Block* startBlock,
                                               int wordRange)
    : filter_(std::move(filter)), startBlock_(startBlock), wordRange_(wordRange) {}

// Also gives 0 while there are no preferences, that is, while mainPrefs is null.
int DocxSearchViewExporter::wordRangeFromPreferences() {
    // The leading decimal number, 0 when the text does not start with one.
    return mainPrefs ? mainPrefs->GetPrefInt(PREFID_SEARCHRESULT_WORDRANGE) : 0;
}

void DocxSearchViewExporter::doExport(const std::filesystem::path& target) {
    builder = DocxBuilder(docxOptions_);
    builder.insertHeading(docxSearchViewExporterText("SEARCH_IN_VIEW"), 1);
    exportHeaderArea(builder, filter_);
    exportTextArea(builder, startBlock_);
    builder.writeDocx(target);
}

// Everything comes from the filter passed in except the word range, which is the exporter's own.
void DocxSearchViewExporter::exportHeaderArea(DocxBuilder& target, const SearchFilterData& filter) {
    target.insertHeading(docxSearchViewExporterText("SEARCH_TERM"), 4);
    target.newStandardParagraph();
    target.addText(Converter::wxstr2str(filter.searchTerm));

    target.insertHeading(docxSearchViewExporterText("SEARCH_RANGE"), 4);
    if (filter.empty()) {
        target.newStandardParagraph();
        target.addText(docxSearchViewExporterText("WHOLE_PROJECT"));
    } else {
        const auto codes = filter.getCodes(false);
        for (const auto& weak : codes)
            if (const auto code = weak.lock())
                exportCodeItem(target, code);
        // The note refers to the codes just listed, so a filter with texts alone leaves it out
        // even when the switch is on. The gap paragraph belongs to the note and sets it off from
        // the labels that follow.
        if (filter.withSubcodes && !codes.empty()) {
            target.newStandardParagraph();
            target.addText(docxSearchViewExporterText("WITH_SUBCODES"));
            target.newStyleParagraph("kaCodesystemGap");
        }
        exportLabels(*this, target, filter.getTexts());
        exportLabels(*this, target, filter.getGroups());
        exportLabels(*this, target, filter.getAIDialogs());
    }

    target.insertHeading(docxSearchViewExporterText("SEARCH_PREFERENCES"), 4);
    // The two switches get a line only when they are on, whereas the result mode below gets one in
    // every case.
    if (filter.caseSensitive) {
        target.newSelectionParagraph();
        target.addText(docxSearchViewExporterText("CASE_SENSE"));
    }
    if (filter.wholeWord) {
        target.newSelectionParagraph();
        target.addText(docxSearchViewExporterText("WHOLE_WORD"));
    }
    target.newSelectionParagraph();
    // The blank is part of the bold run and keeps the label apart from the mode text, which is
    // added to the same paragraph.
    target.addText(docxSearchViewExporterText("SHOW") + " ", DocxParagraph::FLAG_BOLD);
    // The mode's name serves as the key of its UI text, so a new mode needs a text under the name
    // toString gives it.
    const std::string modeText =
        Converter::wxstr2str(uiText(wxString::FromUTF8(toString(filter.resultMode))));
    // Only the word count text has a place for the number; the other modes' texts go in unchanged.
    target.addText(filter.resultMode == SearchFilterResultMode::WORD_COUNT
                       ? withNumber(modeText, wordRange_)
                       : modeText);
}

void DocxSearchViewExporter::exportTextArea(DocxBuilder& target, const Block* startBlock) {
    target.insertHeading(docxSearchViewExporterText("SEARCH_RESULTS"), 2);
    exportPassageTextArea(target, startBlock);
}
