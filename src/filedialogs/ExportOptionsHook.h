#pragma once

#include <wx/event.h> // filedlgcustomize.h does not include what it uses
#include <wx/filedlgcustomize.h>

/// Base of the customisation hooks a save dialog accepts (Files::choseSavePath): adds nothing.
class FileDialogCustomizeHook : public wxFileDialogCustomizeHook {
public:
    void AddCustomControls(wxFileDialogCustomize& customizer) override {}
};

/// Check boxes of the text export: with timestamps, with paragraph numbers. They show the two
/// preferences and store them back only when the user accepts the dialog.
class ExportOptionsHook : public FileDialogCustomizeHook {
public:
    void AddCustomControls(wxFileDialogCustomize& customizer) override;
    void TransferDataFromCustomControls() override;

private:
    wxFileDialogCheckBox* withTimestamps = nullptr;       // owned by the dialog
    wxFileDialogCheckBox* withParagraphNumbers = nullptr; // owned by the dialog
};

/// Check boxes of the subtitle export: speaker labels, splitting long paragraphs.
class SrtExportOptionsHook : public FileDialogCustomizeHook {
public:
    void AddCustomControls(wxFileDialogCustomize& customizer) override;
    void TransferDataFromCustomControls() override;

private:
    wxFileDialogCheckBox* withPersonLabels = nullptr;    // owned by the dialog
    wxFileDialogCheckBox* splitLongParagraphs = nullptr; // owned by the dialog
};
