/*
 * Presents a file as an entity row that knows nothing but its path text and an optional tool tip;
 * a copy takes both.
 */
#include "entityrows/PaintedRynFile.h"

#include <wx/filename.h>

PaintedRynFile::PaintedRynFile(Styles* styles, bool withClose, const wxString& file)
    : PaintedEntity(styles, withClose), file(file) {
    initType(pgfMask(PGFItemType::PAINTED_RYN_FILE, getTypeMask()), PGFItemType::PAINTED_RYN_FILE);
}

PaintedRynFile::PaintedRynFile(const PaintedRynFile& other)
    : TypedObjectBase(other), ScalingSupport(), PaintedEntity(other), file(other.file),
      fileToolTip(other.fileToolTip) {
    initType(pgfMask(PGFItemType::PAINTED_RYN_FILE, getTypeMask()), PGFItemType::PAINTED_RYN_FILE);
}

wxString PaintedRynFile::getLabel() const {
    // Works on the text alone, so the file need not exist: a name such as talk.mp3 inside some
    // folder gives "talk.mp3".
    return wxFileName(file).GetFullName();
}

std::optional<wxString> PaintedRynFile::useProvideToolTip(ScopeId scopeId) {
    if (!fileToolTip.empty())
        return fileToolTip;
    return PaintedEntity::useProvideToolTip(scopeId);
}
