#pragma once

#include "dialogs/MessageDlg.h"

#include <wx/string.h>

#include <memory>
#include <utility>
#include <vector>

class AIDialog;
class KaLabel;
class KaScrollPanel;
class Text;

/// The question before a project merge when texts or AI dialogs of both projects share a name
/// but not their content: one table per kind (texts above AI dialogs), each row the item's name
/// (cut at a scaled 250 pixels, whole in its tool tip) and a note where the contents part. The
/// notes' column is as wide as the widest note up to a scaled 250 pixels, so a short note such
/// as "From paragraph 12" stays on one line; a longer one wraps and its row grows. A table shows
/// its rows whole, at most 11 line heights of them, and scrolls the rest. OK (5100) goes on with
/// the merge, Cancel, Escape and closing answer 5101. Opened with at least one difference; the
/// lists must outlive the dialog. GUI thread only.
class FusionProjectDifferenceDlg : public MessageDlg {
public:
    using TextDifferences = std::vector<std::pair<std::shared_ptr<Text>, wxString>>;
    using DialogDifferences = std::vector<std::pair<std::shared_ptr<AIDialog>, wxString>>;

    /// A table shows at most this many row heights.
    static constexpr int MAX_VISIBLE_ROWS = 11;
    /// The base width a name is cut at.
    static constexpr int NAME_MAX_WIDTH = 250;
    /// The base width a note wraps at.
    static constexpr int NOTE_MAX_WIDTH = 250;

    FusionProjectDifferenceDlg(wxTopLevelWindow* parent, const TextDifferences& texts,
                               const DialogDifferences& dialogs);
    ~FusionProjectDifferenceDlg() override;

    /// Null when no text (AI dialog) differs.
    KaScrollPanel* getTextTable() const { return textTable; }
    KaScrollPanel* getDialogTable() const { return dialogTable; }
    const std::vector<KaLabel*>& getNameLabels() const { return nameLabels; }
    /// The notes in the order of the names.
    const std::vector<KaLabel*>& getNoteLabels() const { return noteLabels; }

    /// Fixes the table's height: the rows of the given heights with the row gap between them,
    /// at most 11 line heights.
    void updateScrollPanelSize(KaScrollPanel* panel, const std::vector<int>& rowHeights,
                               int lineHeight);

protected:
    /// Cuts the names, sizes the tables, then lays the box out.
    void relayout() override;

private:
    template <typename T>
    KaScrollPanel* addTable(const std::vector<std::pair<std::shared_ptr<T>, wxString>>& list,
                            const wxString& nameTitle, const wxString& differenceTitle);

    /// The rows' heights of one table: each row as high as its name or its wrapped note.
    std::vector<int> rowHeightsOf(std::size_t first, std::size_t count) const;

    std::vector<KaLabel*> nameLabels;
    std::vector<KaLabel*> noteLabels;
    /// The name column's heads, one per table.
    std::vector<KaLabel*> nameHeads;
    const TextDifferences& textDifferences;
    const DialogDifferences& dialogDifferences;
    KaScrollPanel* textTable = nullptr;
    KaScrollPanel* dialogTable = nullptr;
    int* rowGap = nullptr;
    int* nameMaxWidth = nullptr;
    int* noteMaxWidth = nullptr;
};
