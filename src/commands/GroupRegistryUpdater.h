#pragma once

#include "data/CodeRegistryObserver.h"
#include "data/DocumentRegistryObserver.h"
#include "utils/EnumNames.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <memory>

class Groupable;
struct AIDialogActionData;

/// Keeps group memberships consistent with deletions: when a text, a code or an AI dialog of an
/// active project is about to be deleted, it is removed from every group that holds it by a
/// remove-member `GroupCommand`. These run nested in the deleting command, so they belong to
/// its undo step, and the undo puts the item back at its former index in each group.
///
/// Process-wide, created on first use and never destroyed (it stays subscribed to the code,
/// document and AI dialog registries for the life of the process). GUI thread only.
class GroupRegistryUpdater : public CodeRegistryObserver, public DocumentRegistryObserver {
public:
    static GroupRegistryUpdater& getInstance();

    GroupRegistryUpdater(const GroupRegistryUpdater&) = delete;
    GroupRegistryUpdater& operator=(const GroupRegistryUpdater&) = delete;

    void beforeDeleteCode(Code* code) override;
    void beforeDeleteDocument(Document* document) override;
    SlotResult beforeDeleteDialog(AIDialogActionData data);

    /// Executes a remove-member command for every group of the item's project holding it.
    static void removeFromAllGroups(const std::shared_ptr<Groupable>& member,
                                    const std::shared_ptr<Project>& project);

private:
    GroupRegistryUpdater();

    ScopedHubConnection dialogConnection_;
    ObserverRegistrations registrations_;
};
