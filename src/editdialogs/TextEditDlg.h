#pragma once

#include "data/DocumentRegistryObserver.h"
#include "editdialogs/NameEditDlg.h"
#include "utils/ObserverRegistration.h"

#include <memory>

class AutomaticFunctionsInfos;
class Text;
class wxPanel;

/// The edit dialog of one text (window id 340): its title (renamed at OK, and at once by the
/// title field's Enter event), its comment (edited in place), its time offset (checked while it
/// is typed, applied at OK after the title: two undo steps) and its media file (changed at once
/// by the remove button or a chosen file). Changes of the edited text made elsewhere refresh its
/// fields; changes of other documents leave the typed input alone; the deletion of the edited
/// text cancels the dialog. GUI thread only.
class TextEditDlg : public NameEditDlg, public DocumentRegistryObserver {
public:
    static constexpr int DIALOG_ID = 340;
    static constexpr int TITLE_FIELD_ID = 342;
    static constexpr int TIME_OFFSET_FIELD_ID = 341;
    static constexpr int REMOVE_MEDIA_ID = 351;
    static constexpr int CHANGE_MEDIA_ID = 289;
    /// The time-offset field's hint and empty value.
    static constexpr char ZERO_OFFSET[] = "+00:00:00.000";

    explicit TextEditDlg(wxTopLevelWindow* parent);
    ~TextEditDlg() override;

    void setText(const std::shared_ptr<Text>& text);
    const std::shared_ptr<Text>& getText() const { return text; }
    void clear() override;
    const wxString& getMediaString() const { return mediaString; }

    /// Title and offset checked (both, so the error line is current); OK when both pass,
    /// otherwise the message of the first failure and the focus into its field.
    void validateAndOk() override;
    /// Whether the offset field's text is an offset; the error line follows.
    bool validateTimeOffset();

    KaTextCtrl* getTimeOffsetField() const { return timeOffsetField; }
    KaExtendedLabel* getErrorLine() const { return errorLine; }
    KaExtendedLabel* getMediaLabel() const { return mediaLabel; }
    wxPanel* getMediaRow() const { return mediaRow; }
    KaButton* getRemoveMediaButton() const { return removeMediaButton; }
    KaButton* getChangeMediaButton() const { return changeMediaButton; }
    KaButton* getInfoButton() const { return infoButton; }
    AutomaticFunctionsInfos* getInfoPopup() const { return infoPopup; }

    void afterUpdateDocument(const DocumentChangeEvent& event) override;
    void beforeDeleteDocument(Document* document) override;
    /// After a scale change: the media row as high as the change button, its name again.
    void updateSizes() override;

protected:
    bool hasEntity() const override { return text != nullptr; }
    kastr getEntityName() const override;
    void renameEntity(const kastr& name) const override;
    void beforeOk() override;
    bool onOtherButton(int id) override;
    void addExtraRows(wxBoxSizer* column) override;
    bool isEnterField(const wxWindow* focus) const override;

private:
    void createExtraComponents();
    void updateMode();
    void createTabOrder();
    void setMediaString(const wxString& path);
    void setTimeOffsetErrorText(const wxString& message);
    void updateTimeOffset() const;
    void openFileDialog();
    void removeMedia();
    void onTimeOffsetChange(wxCommandEvent& event);

    wxPanel* mediaRow = nullptr;
    wxPanel* timeOffsetRow = nullptr;
    KaExtendedLabel* timeOffsetCaption = nullptr;
    KaTextCtrl* timeOffsetField = nullptr;
    KaButton* infoButton = nullptr;
    AutomaticFunctionsInfos* infoPopup = nullptr;
    KaExtendedLabel* errorLine = nullptr;
    KaExtendedLabel* mediaCaption = nullptr;
    KaExtendedLabel* mediaLabel = nullptr;
    KaButton* removeMediaButton = nullptr;
    KaButton* changeMediaButton = nullptr;
    wxString mediaString;
    std::shared_ptr<Text> text;
    ObserverRegistration documentRegistration;
};
