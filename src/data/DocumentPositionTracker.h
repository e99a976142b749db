#pragma once

#include "data/DocumentRegistryObserver.h"
#include "utils/ObserverRegistration.h"

#include <memory>
#include <vector>

class Document;

/// Keeps a list of positions of one document up to date across content edits while it lives:
/// on an insertion of n units at p, positions at or after p move by n; on a removal, positions
/// inside the removed range go to its start and later ones move back; a bulk replacement maps
/// each position through its `TextReplacementMap`. It hears the document registry's notices,
/// so it follows documents of ready projects (active or not); GUI thread.
class DocumentPositionTracker : public DocumentRegistryObserver {
public:
    DocumentPositionTracker(const std::shared_ptr<Document>& document, std::vector<int> positions);
    ~DocumentPositionTracker() override;
    DocumentPositionTracker(const DocumentPositionTracker&) = delete;
    DocumentPositionTracker& operator=(const DocumentPositionTracker&) = delete;

    /// The current value of position i; throws std::out_of_range for a bad index.
    int get(size_t i) const;
    size_t size() const { return positions_.size(); }
    const std::vector<int>& getPositions() const { return positions_; }

    void afterUpdateDocument(const DocumentChangeEvent& event) override;

private:
    std::weak_ptr<Document> document_;
    const Document* documentAddress_;
    std::vector<int> positions_;
    ObserverRegistration registration_;
};
