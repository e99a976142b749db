/*
 * Builds the transport panel, turns records into the state of its controls and turns clicks and
 * drags into notifications. A record given to setData first sets the controls, is then stored and
 * finally drives the waveform, which reads the stored copy. The handlers for the user's input work
 * the other way round: they change the stored record first and notify afterwards, because
 * subscribers read it back from the bar. The controls must be created before they are connected,
 * and the destructor takes back the connections that hold a pointer to the bar.
 */
#include "mediagui/MediaBar.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaSlider.h"
#include "data/Text.h"
#include "dialogs/KaDialogBase.h"
#include "filedialogs/Files.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/GuiUtils.h"
#include "gui/ImageResources.h"
#include "media/MediaTimeText.h"
#include "mediagui/MediaAssignment.h"
#include "mediagui/MediaSettingsDlg.h"
#include "mediagui/WaveformSlider.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include <filesystem>
#include <system_error>

namespace {

// Both time labels carry this text until a record arrives.
const wxString ZERO_TIME = "00:00:00";

} // namespace

// Turns away an empty path, then one with surrogates, then one that does not survive the way to
// UTF-8 and back, and asks the file system last, when the name is known to be convertible.
bool MediaBar::isStorableMediaPath(const wxString& path) {
    if (path.empty())
        return false;
    // A name that is not valid UTF-8 comes back from the toolkit with stand-ins for its bytes
    // (surrogate or private-use code points): it no longer names the file.
    for (wxUniChar c : path) {
        const wxUint32 value = c.GetValue();
        // 0xD800 to 0xDFFF are the surrogate code points, which have no valid UTF-8 form.
        if (value >= 0xD800 && value <= 0xDFFF)
            return false;
    }
    // Converting there and back must give the same string; a lossy conversion would store a name
    // that differs from the one chosen.
    const wxScopedCharBuffer utf8 = path.utf8_str();
    if (utf8.length() == 0 || wxString::FromUTF8(utf8.data(), utf8.length()) != path)
        return false;
    // With an error code the existence check answers false on a file system error instead of
    // throwing.
    std::error_code error;
    return std::filesystem::exists(Converter::wxstr2StdPath(path), error);
}

MediaBar::MediaBar(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL,
              "mediabar"),
      PPISupport(wxWeakRef<wxWindow>(this), nullptr) {
    // Overrides the record's default of MEDIA_STATE_NONE until the first setData, such as the
    // clear in initComponents, replaces the whole record.
    data.playbackState = MEDIA_STATE_NOT_PLAYING;
    SetDoubleBuffered(true);
}

// The steps depend on their order, since connectComponents binds to controls that createComponents
// makes. The parent window owns the bar and deletes it with its other children, so the caller must
// not hold it in a smart pointer.
MediaBar* MediaBar::create(wxWindow* parent) {
    auto* bar = new MediaBar(parent);
    bar->SetBackgroundColour(MEDIABAR_BG_CLR);
    bar->createComponents();
    bar->connectComponents();
    bar->initControllers();
    bar->initialized = true;
    return bar;
}

MediaBar::~MediaBar() {
    sliderConnections.clear();
    // The flag records that the registration really took place; mainPrefs alone does not tell, as
    // it may have been null when the bar was connected.
    if (observingPreference && mainPrefs)
        mainPrefs->deregisterObserver(this, PREFID_WAVEFORM);
    // The weak reference is null once the parent is destroyed, so Unbind never reaches a dead
    // window. It also names the window that was bound, even if the bar has a different parent by
    // now.
    if (wxWindow* parent = observedParent.get())
        parent->Unbind(wxEVT_SHOW, &MediaBar::onParentShow, this);
    // The popup belongs to the top-level window; without its trigger it has no use.
    if (wxWindow* dlg = settingsDlg.get())
        dlg->Destroy();
}

// Registers the scaled sizes first, because the sizers below read them while they are built, then
// makes the controls, the rows and the settings popup.
void MediaBar::createComponents() {
    buttonHeight = addScalableSize(BUTTON_HEIGHT_BASE);
    playWidth = addScalableSize(BaseSize<int>(85));
    imageFileWidth = addScalableSize(BaseSize<int>(24));
    settingsWidth = addScalableSize(BaseSize<int>(85));
    zoomInWidth = addScalableSize(BaseSize<int>(32));
    zoomOutWidth = addScalableSize(BaseSize<int>(52));
    timeBorder = addScalableSize(BaseSize<int>(32));
    waveformBorder = addScalableSize(BaseSize<int>(35));
    zoomOutBorder = addScalableSize(BaseSize<int>(1));
    padding = addScalableSize(MEDIA_BAR_PADDING_TOP_BOTTOM);

    playButton = KaButton::createImageButton(this, PLAY_ID, ImageResources::PLAY_WHITE,
                                             BaseSize<wxSize>(wxSize(16, 16)));
    playButton->setToggleImg(ImageResources::PAUSE_WHITE);
    playButton->enableToggleButton(true);
    // Stays disabled until setData brings a playing or not playing state.
    playButton->Enable(false);

    positionSlider = KaSlider::create(this, POSITION_ID);

    labelFileButton =
        KaButton::createLabelButton(this, FILE_ID, uiText("LOAD_MEDIA_FILE"), Theme::NO_THEME);
    labelFileButton->getStyles()->setScaledPaddingLeftRight(BUTTON_PADDING_LEFT_RIGHT_BASE);
    labelFileButton->getStyles()->setForegroundColor(MEDIABAR_MEDIADILE_CLR);
    labelFileButton->getStyles()->setForegroundColorHovered(*wxWHITE);
    labelFileButton->setLabel(uiText("LOAD_MEDIA_FILE"), FontName::BUTTON, MEDIABAR_MEDIADILE_CLR);

    // Shares FILE_ID with the labelled button, so onButton treats both alike. setData shows
    // exactly one of the two: this one when there is media, the labelled one when there is none.
    imageFileButton = KaButton::createImageButton(
        this, FILE_ID, ImageResources::NOTE_WHITE,
        BaseSize<wxSize>(wxSize(-1, BUTTON_DEFAULT_IMAGE_HEIGHT.getStandard())));
    imageFileButton->Hide();

    currentTime = new KaExtendedLabel(this, ZERO_TIME);
    currentTime->setTextColor(MEDIABAR_CURTIME_CLR);
    currentTime->SetDoubleBuffered(true);
    lengthLabel = new KaExtendedLabel(this, " / " + ZERO_TIME);
    lengthLabel->setTextColor(MEDIABAR_MAXTIME_CLR);
    lengthLabel->SetDoubleBuffered(true);

    settingsButton = KaButton::createImageButton(this, SETTINGS_ID, ImageResources::SETTINGS,
                                                 BUTTON_DEFAULT_IMAGE_SIZE);

    // A panel of their own lets showWaveform hide the slider and both zoom buttons in one step.
    waveformPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    waveformPanel->SetBackgroundColour(MEDIABAR_BG_CLR);
    waveform = WaveformSlider::create(waveformPanel, WAVEFORM_ID);
    zoomInButton = KaButton::createImageButton(
        waveformPanel, ZOOM_IN_ID, ImageResources::ZOOM_PLUS_WHITE, BUTTON_DEFAULT_IMAGE_SIZE);
    zoomOutButton = KaButton::createImageButton(
        waveformPanel, ZOOM_OUT_ID, ImageResources::ZOOM_MINUS_WHITE, BUTTON_DEFAULT_IMAGE_SIZE);

    // The position slider alone has a proportion in this row, so it takes the width the other
    // controls leave.
    controlRow = new wxBoxSizer(wxHORIZONTAL);
    controlRow->Add(playButton, 0, wxALIGN_CENTER_VERTICAL);
    controlRow->Add(positionSlider, 1, wxALIGN_CENTER_VERTICAL);
    controlRow->Add(labelFileButton, 0, wxALIGN_CENTER_VERTICAL);
    controlRow->Add(imageFileButton, 0, wxALIGN_CENTER_VERTICAL);
    controlRow->Add(currentTime, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, *timeBorder);
    controlRow->Add(lengthLabel, 0, wxALIGN_CENTER_VERTICAL);
    controlRow->Add(settingsButton, 0, wxALIGN_CENTER_VERTICAL);

    waveformRow = new wxBoxSizer(wxHORIZONTAL);
    waveformRow->Add(waveform, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, *waveformBorder);
    waveformRow->Add(zoomInButton, 0, wxALIGN_CENTER_VERTICAL);
    waveformRow->Add(zoomOutButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, *zoomOutBorder);
    waveformPanel->SetSizer(waveformRow);

    // The order of the three items matters: updateSizes finds the spacer by its index.
    barSizer = new wxBoxSizer(wxVERTICAL);
    barSizer->Add(controlRow, 1, wxEXPAND | wxTOP, *padding);
    barSizer->Add(waveformPanel, 0, wxEXPAND);
    barSizer->AddSpacer(*padding);
    SetSizer(barSizer);

    // Without a top-level window the bar does without the popup; getSettingsDlg then returns null,
    // which showWaveform tests for.
    if (wxTopLevelWindow* top = KaDialogBase::resolveDialogParent(this)) {
        MediaSettingsDlg* dlg = MediaSettingsDlg::create(top);
        dlg->setTrigger(settingsButton, true, wxALIGN_RIGHT, wxTOP);
        settingsDlg = dlg;
    }
    updateSizes();
    updatePPI();
    // A new panel counts as shown, so a preference that is off hides it here, while one that is on
    // makes showWaveform return at once. Without mainPrefs the waveform starts hidden.
    showWaveform(mainPrefs && mainPrefs->GetPrefBool(PREFID_WAVEFORM));
}

// Sizer items and minimum sizes took copies of the numbers when they were set, so a new scale
// reaches them only through this method. Any further scaled size needs a line here as well as in
// createComponents.
void MediaBar::updateSizes() {
    // A call that comes before createComponents finds no controls to size.
    if (!playButton)
        return;
    playButton->SetMinSize(wxSize(*playWidth, *buttonHeight));
    labelFileButton->SetMinSize(wxSize(-1, *buttonHeight));
    imageFileButton->SetMinSize(wxSize(*imageFileWidth, *buttonHeight));
    settingsButton->SetMinSize(wxSize(*settingsWidth, *buttonHeight));
    zoomInButton->SetMinSize(wxSize(*zoomInWidth, *buttonHeight));
    zoomOutButton->SetMinSize(wxSize(*zoomOutWidth, *buttonHeight));
    if (wxSizerItem* item = controlRow->GetItem(currentTime))
        item->SetBorder(*timeBorder);
    if (wxSizerItem* item = waveformRow->GetItem(waveform))
        item->SetBorder(*waveformBorder);
    if (wxSizerItem* item = waveformRow->GetItem(zoomOutButton))
        item->SetBorder(*zoomOutBorder);
    if (wxSizerItem* item = barSizer->GetItem(controlRow))
        item->SetBorder(*padding);
    // Item 2 is the bottom spacer, after the control row and the waveform panel. It has neither
    // window nor sizer to look it up by, and IsSpacer keeps a changed item order from resizing
    // something else.
    if (wxSizerItem* item = barSizer->GetItem(static_cast<size_t>(2)); item && item->IsSpacer())
        item->AssignSpacer(wxSize(*padding, *padding));
}

void MediaBar::connectComponents() {
    Bind(wxEVT_BUTTON, &MediaBar::onButton, this);
    // Command events climb from the control to its parents until a handler takes them. An event
    // handled at the waveform panel is not skipped, so it does not run a second time at the bar.
    waveformPanel->Bind(wxEVT_BUTTON, &MediaBar::onButton, this);
    Bind(wxEVT_SLIDER, &MediaBar::onSlider, this);
    waveformPanel->Bind(wxEVT_SLIDER, &MediaBar::onSlider, this);
    sliderConnections += positionSlider->connectKaSliderAction(KaSliderAction::SLIDING_STARTED,
                                                               &MediaBar::onSliding, this);
    sliderConnections += positionSlider->connectKaSliderAction(KaSliderAction::SLIDING_FINISHED,
                                                               &MediaBar::onSliding, this);
    if (mainPrefs) {
        mainPrefs->registerObserver(this, PREFID_WAVEFORM);
        observingPreference = true;
    }
    // Whether the waveform is wanted depends on the parent being shown too, so its show event has
    // to trigger a new decision.
    if (wxWindow* parent = GetParent()) {
        parent->Bind(wxEVT_SHOW, &MediaBar::onParentShow, this);
        observedParent = parent;
    }
}

// The weak reference knows only a plain window, hence the cast. The result is null when the popup
// was never made or is already destroyed.
MediaSettingsDlg* MediaBar::getSettingsDlg() const {
    return dynamic_cast<MediaSettingsDlg*>(settingsDlg.get());
}

// ---------------------------------------------------------------------------------------------
// Showing

wxString MediaBar::timeToString(long millis) {
    // The leading colons select the free function; without them the method would call itself.
    return ::timeToString(millis);
}

// The slider takes media time and the labels take display time, which can differ for a Text. A
// label is set only when its text changes, so position updates that give the same text leave it
// alone.
void MediaBar::setTimes(long sliderValue, long sliderMax, long shownTime, long shownLength) {
    positionSlider->setMaxValue(static_cast<int>(sliderMax));
    positionSlider->setValue(static_cast<int>(sliderValue), false);
    const wxString time = timeToString(shownTime);
    if (currentTime->getLabelText() != time)
        currentTime->setLabel(time);
    const wxString length = " / " + timeToString(shownLength);
    if (lengthLabel->getLabelText() != length)
        lengthLabel->setLabel(length);
}

// Raises no MediaBarAction itself, so the player's side can push records without getting them back
// as wishes of the user. The record comes by value, which lets a caller pass the bar's own record
// again.
void MediaBar::setData(MediaBarData newData) {
    // Holds back painting until the method returns, so the changes to several controls appear
    // together.
    wxWindowUpdateLocker freeze(this);
    // The lock keeps the provider alive during the update. One that is already gone gives length 0
    // and counts as having no media.
    const std::shared_ptr<MediaProvider> provider = newData.provider.lock();
    switch (newData.playbackState) {
    case MEDIA_STATE_NONE:
        setTimes(newData.position, 0, newData.position, 0);
        playButton->setSelected(false);
        playButton->Enable(false);
        positionSlider->Enable(false);
        break;
    case MEDIA_STATE_PLAYING:
    case MEDIA_STATE_NOT_PLAYING: {
        const long length = provider ? provider->getMedia().getMediaLengthMillis() : 0;
        long shownTime = newData.position;
        long shownLength = length;
        // Only a Text converts to display time; for another provider the labels show media time.
        // The slider gets media time in both cases.
        if (const auto* text = dynamic_cast<const Text*>(provider.get())) {
            shownTime = text->toShownTime(newData.position);
            shownLength = text->toShownTime(length);
        }
        setTimes(newData.position, length, shownTime, shownLength);
        playButton->setSelected(newData.playbackState == MEDIA_STATE_PLAYING);
        playButton->Enable(true);
        positionSlider->Enable(true);
        break;
    }
    case MEDIA_STATE_ERROR:
        // The record's position is not shown in the error state. The current time also takes the
        // colour of the length label, until the test after the switch restores it for a normal
        // state.
        setTimes(0, 0, 0, 0);
        playButton->setSelected(false);
        playButton->Enable(false);
        positionSlider->Enable(false);
        currentTime->setTextColor(MEDIABAR_MAXTIME_CLR);
        break;
    // A state without a case, such as stopped or loaded, leaves the times, the play button and the
    // slider as they are, but is still stored below.
    default:
        break;
    }
    if (newData.playbackState == MEDIA_STATE_NONE || newData.playbackState == MEDIA_STATE_PLAYING ||
        newData.playbackState == MEDIA_STATE_NOT_PLAYING)
        currentTime->setTextColor(MEDIABAR_CURTIME_CLR);

    // The file buttons follow the media and not the playback state, so another file can be chosen
    // even in the error state.
    const bool hasMedia = provider && provider->hasMedia();
    const bool labelWasShown = labelFileButton->IsShown();
    labelFileButton->Enable(!hasMedia);
    labelFileButton->Show(!hasMedia);
    imageFileButton->Show(hasMedia);
    if (hasMedia)
        imageFileButton->SetToolTip(Converter::kastr2wxstr(provider->getMedia().getMediaPath()));
    else
        imageFileButton->UnsetToolTip();

    // Has to come after the last use of newData, which is moved from here, and before
    // updateWaveform, which reads the stored record.
    data = std::move(newData);
    updateWaveform();
    // Swapping the file buttons changes the widths in the row. Updates that only move the position
    // skip the layout.
    if (labelWasShown != labelFileButton->IsShown())
        Layout();
    currentTime->Refresh();
    lengthLabel->Refresh();
    Refresh();
}

void MediaBar::clear() {
    setData(MediaBarData());
}

void MediaBar::setActive(bool active) {
    if (state.active == active)
        return;
    // Stored before the notification, so a subscriber that asks isActive gets the new value.
    // Repeating the current value notifies nobody.
    state.active = active;
    notifyMediaBarAction(active ? MediaBarAction::ACTIVATE : MediaBarAction::DEACTIVATE);
}

bool MediaBar::isSliding() const {
    return positionSlider->isSliding();
}

// Looks at the bar and its direct parent, not at windows further up; that same parent is the one
// whose show event is observed.
bool MediaBar::isVisible() const {
    return IsShown() && GetParent() && GetParent()->IsShown();
}

// ---------------------------------------------------------------------------------------------
// Waveform

void MediaBar::updateWaveform() {
    const std::shared_ptr<MediaProvider> provider = data.provider.lock();
    // All conditions must hold together. If one fails, the waveform is disabled and cleared, so a
    // hidden bar asks for no waveform.
    const bool wanted = mainPrefs && mainPrefs->GetPrefBool(PREFID_WAVEFORM) && isVisible() &&
                        provider && provider->hasMedia() &&
                        data.playbackState != MEDIA_STATE_NONE &&
                        data.playbackState != MEDIA_STATE_ERROR;
    if (!wanted) {
        setWaveformEnabled(false);
        return;
    }
    setWaveformEnabled(true);
    // Until the media is loaded the waveform is enabled but gets no file. Afterwards this block
    // runs with each setData, so the waveform follows the position as well.
    if (data.mediaLoaded) {
        waveform->setWaveformFor(provider->getMedia().getMediaPath());
        waveform->setMaxValue(static_cast<int>(provider->getMedia().getMediaLengthMillis()));
        waveform->setValue(static_cast<int>(data.position), false);
    }
}

void MediaBar::setWaveformEnabled(bool enabled) {
    waveform->Enable(enabled);
    // Reads the enabled state set just above, so the two lines must keep their order.
    updateWaveformZoomButtons();
    if (!enabled)
        waveform->clear();
}

void MediaBar::updateWaveformZoomButtons() {
    const bool enabled = waveform->IsEnabled();
    zoomInButton->Enable(enabled && waveform->canZoomIn());
    zoomOutButton->Enable(enabled && waveform->canZoomOut());
}

// Returns early when the panel is already as wished, which saves the layout of the bar and its
// parents.
void MediaBar::showWaveform(bool show) {
    if (waveformPanel->IsShown() == show)
        return;
    waveformPanel->Show(show);
    // This asks the preference again and not the argument, so showing the panel while the
    // preference is off leaves the waveform disabled.
    updateWaveform();
    // An open popup is finished first, before the layout below can move the button it is attached
    // to.
    if (MediaSettingsDlg* dlg = getSettingsDlg(); dlg && dlg->IsShown())
        dlg->ok();
    Layout();
    // The bar's height changes with the panel, so a layout of the bar alone would not be enough.
    GuiUtils::ReLayoutParent(this, 2);
}

void MediaBar::onPreferenceEvent(wxString key, PreferenceEventType type) {
    if (key == PREFID_WAVEFORM && mainPrefs)
        showWaveform(mainPrefs->GetPrefBool(PREFID_WAVEFORM));
}

void MediaBar::onParentShow(wxShowEvent& event) {
    // Lets the parent's other handlers see the event too.
    event.Skip();
    updateWaveform();
}

// ---------------------------------------------------------------------------------------------
// The user's wishes

void MediaBar::onButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case PLAY_ID: {
        // The user's wish is what the press showed: a player update arriving before this queued
        // event sets the button to the player's state and must not swallow a stop.
        const bool pressedOn =
            event.GetEventObject() == playButton ? event.GetInt() != 0 : playButton->isSelected();
        const MediaState wished = pressedOn ? MEDIA_STATE_PLAYING : MEDIA_STATE_NOT_PLAYING;
        // A press that matches the record is no change and stays silent. With the record at not
        // playing (2), a press to on stores playing (1) and notifies; a second wish to play then
        // does nothing.
        if (wished != data.playbackState) {
            data.playbackState = wished;
            notifyMediaBarAction(MediaBarAction::CHANGE_PLAY_STATE);
        }
        break;
    }
    case FILE_ID:
        chooseFile();
        break;
    case ZOOM_IN_ID:
        waveform->zoomIn();
        updateWaveformZoomButtons();
        break;
    case ZOOM_OUT_ID:
        waveform->zoomOut();
        zoomInButton->Enable(waveform->canZoomIn());
        zoomOutButton->Enable(waveform->canZoomOut());
        break;
    default:
        // Ids without a case, such as that of the settings button, go on to other handlers.
        event.Skip();
        break;
    }
}

// Pauses playback, asks for a file and then takes one of three ways: without a provider it only
// notifies, a Text gets the file assigned, and any other provider is left unchanged.
void MediaBar::chooseFile() {
    KaDialogBase::cancelAllDialogs();
    // Takes the same route as the play button, so the player is paused by whoever subscribes to
    // the notification.
    if (data.playbackState == MEDIA_STATE_PLAYING) {
        data.playbackState = MEDIA_STATE_NOT_PLAYING;
        notifyMediaBarAction(MediaBarAction::CHANGE_PLAY_STATE);
    }
    std::shared_ptr<MediaProvider> provider = data.provider.lock();
    // The dialog starts in the folder of the current media file.
    const wxString start =
        provider && provider->hasMedia()
            ? wxFileName(Converter::kastr2wxstr(provider->getMedia().getMediaPath())).GetPath()
            : wxString();
    // Stored before the notification below, whose subscribers can fetch the path with
    // getLastChosenFile.
    state.lastChosenFile = Files::choseMediaFile(this, start);
    if (state.lastChosenFile.empty())
        return;
    // The provider may have gone while the dialog was open.
    provider = data.provider.lock();
    if (!provider) {
        notifyMediaBarAction(MediaBarAction::MEDIA_SELECTED_WITHOUT_PROVIDER);
        return;
    }
    const auto text = std::dynamic_pointer_cast<Text>(provider);
    if (!text)
        return;
    if (!isStorableMediaPath(state.lastChosenFile)) {
        wxLogWarning("The chosen media file name is not valid UTF-8 and cannot be stored");
        return;
    }
    MediaAssignment::assignMedia(KaDialogBase::resolveDialogParent(this), text,
                                 Converter::wxstr2kastr(state.lastChosenFile));
}

// Serves both sliders. The value goes through setData, which brings the labels and the other
// slider to the same position.
void MediaBar::onSlider(wxCommandEvent& event) {
    wxWindow* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    int value = 0;
    if (source == positionSlider)
        value = positionSlider->getValue();
    else if (source == waveform)
        value = waveform->getValue();
    else {
        event.Skip();
        return;
    }
    // An event from a slider that has been disabled meanwhile must not move the position.
    if (!source->IsEnabled())
        return;
    MediaBarData copy = data;
    // Kept because setData replaces the record. A move from 5000 to 5200 ms sends SET_NEW_TIME; a
    // further event at 5200 ms sends nothing.
    const long before = copy.position;
    copy.position = value;
    setData(copy);
    if (before != data.position)
        notifyMediaBarAction(MediaBarAction::SET_NEW_TIME);
}

SlotResult MediaBar::onSliding(KaSliderActionSlotData) {
    // Both sliding signals arrive here and only isSliding tells them apart, so the slider must
    // have updated its state before it signals.
    notifyMediaBarAction(isSliding() ? MediaBarAction::SLIDING_STARTED
                                     : MediaBarAction::SLIDING_FINISHED);
    return SlotResult::NEXT_SLOT;
}
