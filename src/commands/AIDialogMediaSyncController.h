#pragma once

#include "data/DocumentRegistryObserver.h"
#include "utils/ObserverRegistration.h"

#include <memory>
#include <optional>
#include <vector>

class Text;

/// Keeps the media file of a source text and of the AI dialog originals copied from it equal.
/// An original is linked to its source text by the anchors of its copied passages; when the
/// media file of either side changes, the other texts of the group follow.
///
/// The followers' changes are commands executed while the user's change still runs, so they
/// join its undo step: one undo takes the whole group back, one redo brings it again (the
/// redone change notifies once more and the followers are set again inside the redo step).
/// An undo brings every follower back through its own recorded inverse, so the notifications
/// it raises are left alone; the followers' own notifications, raised under the undo context
/// that marks this controller's changes, never start another round. GUI thread only.
class AIDialogMediaSyncController : public DocumentRegistryObserver {
public:
    struct LinkedGroup {
        std::shared_ptr<Text> source;
        std::vector<std::shared_ptr<Text>> originals;
    };

    /// The process-wide controller, made and registered on first use; it lives to the end of
    /// the process and hears the documents of projects in use only.
    static AIDialogMediaSyncController& getInstance();

    AIDialogMediaSyncController();
    ~AIDialogMediaSyncController() override = default;
    AIDialogMediaSyncController(const AIDialogMediaSyncController&) = delete;
    AIDialogMediaSyncController& operator=(const AIDialogMediaSyncController&) = delete;

    void afterUpdateDocument(const DocumentChangeEvent& event) override;

    /// The source text and its originals for a source text or one of its originals; none for a
    /// dialog text, a prompt, a memo, an original anchored elsewhere, or a text with no
    /// anchored original.
    std::optional<LinkedGroup> resolveLinkedGroup(const std::shared_ptr<Text>& text) const;
    /// The texts that follow the given member of the group: for an original its source and
    /// the other originals, for the source all originals.
    std::vector<std::shared_ptr<Text>> collectTargets(const std::shared_ptr<Text>& text,
                                                      const LinkedGroup& group) const;
    /// Gives every target the text's media file; targets that have it already get no command.
    void applyMediaToTargets(const std::shared_ptr<Text>& text,
                             const std::vector<std::shared_ptr<Text>>& targets);

private:
    std::optional<LinkedGroup> groupOfSource(const std::shared_ptr<Text>& source) const;

    ObserverRegistration registration;
};
