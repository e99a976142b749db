/*
 * Builds the drop source for a pressed entity row or mnemonic in three steps: point it at the
 * handle element, register how drag images are made, and attach the data. The program's own drop
 * targets read the internal data, while other programs get the text. The base factory's
 * createDropSource drives this and supplies an empty text when none is set here.
 */
#include "dnd/EntityDropSourceFactory.h"

#include "data/Memoable.h"
#include "dnd/DropSource.h"
#include "entityrows/PaintedAIDialog.h"
#include "entityrows/PaintedCode.h"
#include "entityrows/PaintedEntity.h"
#include "entityrows/PaintedGroup.h"
#include "entityrows/PaintedMnemonic.h"
#include "entityrows/PaintedText.h"
#include "pgf/Painted.h"

#include <wx/dataobj.h>

#include <memory>

namespace {

/// A drop source for the stored handle element.
DropSource* makeSource(wxWindow* window, DropSourceId id, const PaintedScope& handle) {
    auto* source = new DropSource(window, id);
    // May be null when the scope holds no painted element; the casts in the callers then fail and
    // no data is attached.
    source->setDragHandle(handle.getReference().getPainted());
    return source;
}

} // namespace

// The row kinds are registered by type, without making a sample row of each per drag.
DropSourceBase* EntityDropSourceFactory::doCreateDropSource(wxWindow* window) {
    DropSource* source = makeSource(window, getId(), getDragHandle());
    PrototypeFactory& prototypes = source->getPrototypeFactory();
    prototypes.add<PaintedCode>(std::make_unique<PaintedEntityPrototypeCreator>());
    prototypes.add<PaintedText>(std::make_unique<PaintedEntityPrototypeCreator>());
    prototypes.add<PaintedGroup>(std::make_unique<PaintedEntityPrototypeCreator>());
    prototypes.add<PaintedAIDialog>(std::make_unique<PaintedEntityPrototypeCreator>());

    if (auto* entity = dynamic_cast<PaintedEntity*>(source->getDragHandle())) {
        // Held weakly, so the drag does not keep the item alive and a receiver must lock the
        // pointer before use. For an item already gone the internal data stays empty, which makes
        // DropTarget::OnDragOver refuse the drag.
        std::weak_ptr<Memoable> item = entity->getMemoableWPtr();
        if (!item.expired())
            source->setInternalData(item);
        setDataObject(std::make_unique<wxTextDataObject>(entity->getLabel()));
    }
    return source;
}

DropSourceBase* MnemonicDropSourceFactory::doCreateDropSource(wxWindow* window) {
    DropSource* source = makeSource(window, getId(), getDragHandle());
    source->getPrototypeFactory().add<PaintedMnemonic>(std::make_unique<DefaultPrototypeCreator>());
    if (auto* mnemonic = dynamic_cast<PaintedMnemonic*>(source->getDragHandle())) {
        // Receivers must cast the std::any to exactly the type getMnemonicId returns, unlike the
        // weak pointer that entity rows carry.
        source->setInternalData(mnemonic->getMnemonicId());
        setDataObject(std::make_unique<wxTextDataObject>(mnemonic->getReplacement()));
    }
    return source;
}
