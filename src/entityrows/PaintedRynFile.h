#pragma once

#include "entityrows/PaintedEntity.h"

/// The row of a media file handed to the online transcription service: the file's name
/// without folders. A tool tip of its own, when set, answers for every scope of the row.
/// GUI thread only.
class PaintedRynFile : public PaintedEntity {
public:
    PaintedRynFile(Styles* styles, bool withClose, const wxString& file);
    PaintedRynFile(const PaintedRynFile& other);
    PaintedRynFile* clone() const override { return new PaintedRynFile(*this); }

    /// The file as given (usually a full path).
    const wxString& getFile() const { return file; }
    /// The last path component with its extension; empty for a path ending in a separator.
    wxString getLabel() const override;
    std::shared_ptr<Memoable> getMemoableShPtr() const override { return nullptr; }
    /// The row's own tool tip; an empty text gives the scopes their own tool tips again.
    void setToolTip(const wxString& text) { fileToolTip = text; }
    const wxString& getFileToolTip() const { return fileToolTip; }

protected:
    std::optional<wxString> useProvideToolTip(ScopeId scopeId) override;

private:
    wxString file;
    wxString fileToolTip;
};
