#pragma once

#include "preferences/ServerBackedPreferencePanel.h"
#include "services/ryn/AddressDto.h"
#include "services/ryn/AvvDto.h"
#include "services/ryn/RynClient.h"
#include "services/ryn/UserDto.h"
#include "utils/SignalHub.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class AutomaticFunctionsInfos;
class FeedbackBanner;
class KaButton;
class KaCanvasActionObserveable;
class KaExtendedLabel;
class KaHtmlWindow;
class KaTextCtrl;
class wxFlexGridSizer;
class wxPGFComponent;
struct KaButtonActionSlotData;
struct KaCanvasActionSlotData;

/// The page "GDPR contracts": the account's overall agreement state as the service reports it,
/// the list of its data-processing agreements (date, details, resend, cancel or state) and the
/// form for a new one (categories of persons, types of data, the template to read and accept).
/// A new agreement needs a complete postal address; the page shows the address on file with a
/// link to the page where it is changed. Texts of the service and of the user go into labels as
/// text, never as markup; the template is shown only after its markup was reduced to the
/// harmless part. The actions call the client synchronously. GUI thread only.
class AvvPreferencePanel : public ServerBackedPreferencePanel {
public:
    enum Field { PERSONS, DATA_TYPES, FIELDS };

    /// One input with its caption, info button and popup, and the hint below it.
    struct InfoField {
        wxWindow* row = nullptr;
        KaExtendedLabel* caption = nullptr;
        KaButton* infoButton = nullptr;
        KaTextCtrl* input = nullptr;
        KaExtendedLabel* errorLabel = nullptr;
        AutomaticFunctionsInfos* infoPopup = nullptr;
        bool touched = false;
    };

    /// The windows of one agreement row; `cancel` or `status` is null.
    struct AvvRow {
        KaExtendedLabel* date = nullptr;
        wxPGFComponent* details = nullptr;
        wxPGFComponent* resend = nullptr;
        wxPGFComponent* cancel = nullptr;
        KaExtendedLabel* status = nullptr;
    };

    /// Builds the page and connects it to the client (null: the process-wide one). The
    /// callback opens the page where the address is changed; empty: the link does nothing.
    static AvvPreferencePanel* create(wxWindow* parent, std::function<void()> navigateToAddress,
                                      RynClient* client = nullptr);
    ~AvvPreferencePanel() override;

    /// A text (UTF-8, invalid sequences shown as replacement characters) for a label that
    /// shows it as it stands: the label's own emphasis tags in it are no markup.
    static wxString asLabelText(const std::string& utf8);
    /// "Contract from" and the date in the UI language's form.
    static wxString formatRowDate(const AvvDto& avv, const std::string& language);
    /// The address block: the name line (last name first), the organisation, the street and
    /// the place line, each ended by a line feed, then the e-mail.
    static wxString formatAddressBlock(const UserDto& user, const AddressDto& address,
                                       const std::string& email);
    /// An agreement cannot be concluded without these.
    static bool requirementsMissing(const AvvsDto& avvs, const AddressDto& address);

    /// Concluding a new agreement from the form.
    void submit();

    FeedbackBanner* getBanner() const { return feedbackBanner; }
    KaExtendedLabel* getStatusTitleLabel() const { return statusTitleLabel; }
    KaExtendedLabel* getStatusDetailLabel() const { return statusDetailLabel; }
    wxWindow* getListSection() const { return listSection; }
    const std::vector<AvvRow>& getRows() const { return rows; }
    wxWindow* getNewHeaderRow() const { return newHeaderRow; }
    wxWindow* getNewContractPanel() const { return newContractPanel; }
    KaExtendedLabel* getAddressLabel() const { return addressLabel; }
    wxPGFComponent* getAddressLink() const { return addressLink; }
    KaExtendedLabel* getIntroLabel() const { return introLabel; }
    wxWindow* getFormPanel() const { return formPanel; }
    const InfoField& getField(Field field) const { return fields[field]; }
    KaHtmlWindow* getTemplateView() const { return templateView; }
    KaButton* getAcceptCheckbox() const { return acceptCheckbox; }
    KaButton* getSubmitButton() const { return submitButton; }

protected:
    bool requestClientData() override;
    bool applyClientData() override;
    void clearClientView() override;

private:
    AvvPreferencePanel(wxWindow* parent, std::function<void()> navigateToAddress,
                       RynClient* client);
    void buildUi();
    void buildStatusBlock();
    void buildExistingAvvsSection();
    void buildNewAvvSection();
    void buildInfoField(wxWindow* parent, wxBoxSizer* sizer, Field field,
                        const wxString& captionKey, const wxString& infoTitleKey,
                        const wxString& infoTextKey);
    wxPGFComponent* createLink(wxWindow* parent, const wxString& text, const wxColour& colour,
                               const wxColour& hovered);
    void connectFormEvents();
    void disconnectFormEvents();

    void refreshView();
    /// Shows the client's data again and keeps the form's entries.
    void applyChangedClientData();
    void clearFormFields();
    void applyStatusBlock();
    void rebuildExistingAvvList();
    void applyAddressBlock();
    void applyHtmlBody();
    void applyVisibility();
    bool isFormValid() const;
    wxString trimmedValue(Field field) const;
    void refreshValidationDisplay(bool force);
    void updateSubmitButtonState();
    InfoField* findFieldByInput(wxObject* native);
    std::optional<AvvDto> findAvvForObservable(const KaCanvasActionObserveable* source) const;

    void doSubmit();
    void doResend(const AvvDto& avv);
    void doCancel(const AvvDto& avv);
    void doShowDetails(const AvvDto& avv);
    void doNavigateToAddress();
    void showFeedback(const wxString& textKey);
    /// The message of the last error recorded during the call, else the text of the key.
    void showFailureFeedback(const wxString& fallbackKey);

    void onTextChanged(wxCommandEvent& event);
    SlotResult onAcceptCheckbox(KaButtonActionSlotData data);
    SlotResult onSubmitButton(KaButtonActionSlotData data);
    SlotResult onAddressLinkClicked(KaCanvasActionSlotData data);
    SlotResult onDetailsLinkClicked(KaCanvasActionSlotData data);
    SlotResult onResendLinkClicked(KaCanvasActionSlotData data);
    SlotResult onCancelLinkClicked(KaCanvasActionSlotData data);
    SlotResult onLoggedIn(RynEventSlotData data);
    SlotResult onLoggedOut(RynEventSlotData data);
    SlotResult onUserChanged(RynEventSlotData data);
    SlotResult onAvvsChanged(RynEventSlotData data);
    SlotResult onUserAddressChanged(RynEventSlotData data);

    FeedbackBanner* feedbackBanner = nullptr;
    KaExtendedLabel* statusTitleLabel = nullptr;
    KaExtendedLabel* statusDetailLabel = nullptr;
    wxWindow* listSection = nullptr;
    wxWindow* listPanel = nullptr;
    wxFlexGridSizer* listGrid = nullptr;
    wxWindow* newHeaderRow = nullptr;
    wxWindow* newContractPanel = nullptr;
    KaExtendedLabel* addressLabel = nullptr;
    wxPGFComponent* addressLink = nullptr;
    KaExtendedLabel* introLabel = nullptr;
    wxWindow* formPanel = nullptr;
    std::array<InfoField, FIELDS> fields{};
    KaHtmlWindow* templateView = nullptr;
    KaButton* acceptCheckbox = nullptr;
    KaButton* submitButton = nullptr;
    int submitButtonId = -1;

    AvvsDto avvs;
    AddressDto address;
    UserDto user;
    std::string email;
    std::string templateHtml;
    bool userDataRequested = false;
    bool suppressEvents = false;
    bool submitAttempted = false;
    bool keepFormOnApply = false;

    std::function<void()> navigateToAddress;
    std::map<const KaCanvasActionObserveable*, AvvDto> linkMap;
    std::vector<AvvRow> rows;
    /// The connections of the rows' links, renewed with the list.
    ScopedConnections rowConnections;
    bool formConnected = false;
    ScopedConnections connections;
};
