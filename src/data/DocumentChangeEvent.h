#pragma once

#include "data/DocumentProperty.h"
#include "data/EditMode.h"
#include "utils/Range.h"

#include <memory>

class Document;
class TextReplacementMap;

/// The notice of a change of a document: the changed range, the kind of change and the aspect.
/// The map form reports one replacement of many stretches at once (range: the map's source
/// range, mode `REPLACE`, property `CONTENT`); observers that keep positions map them through
/// it.
class DocumentChangeEvent {
public:
    DocumentChangeEvent(Document* document, const Range& range, EditMode mode,
                        DocumentProperty property)
        : document_(document), range_(range), mode_(mode), property_(property) {}
    DocumentChangeEvent(Document* document, std::shared_ptr<const TextReplacementMap> map);

    Document* getDocument() const { return document_; }
    const Range& getRange() const { return range_; }
    EditMode getMode() const { return mode_; }
    DocumentProperty getProperty() const { return property_; }
    /// The replacement map of the map form; empty otherwise.
    const std::shared_ptr<const TextReplacementMap>& getReplacementMap() const { return map_; }

private:
    Document* document_;
    Range range_;
    EditMode mode_;
    DocumentProperty property_;
    std::shared_ptr<const TextReplacementMap> map_;
};
