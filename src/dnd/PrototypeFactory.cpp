/*
 * Builds a detached copy of an element to serve as its drag image. PrototypeFactory looks up a
 * creator by the element's runtime type; the creator clones the element and passes element and
 * clone to its useCreatePrototype, which adjusts the clone alone. Sizes are read from the
 * original, through the sizer that holds it.
 */
#include "dnd/PrototypeFactory.h"

#include "entityrows/PaintedEntity.h"
#include "pgf/LayoutSupport.h"
#include "pgf/PaintedSizer.h"

#include <typeinfo>

namespace {

// Compared for equality, so an element rotated by 90 or -45 degrees is sized like an unrotated
// one.
constexpr double ROTATED = -90.0;

/// The inner size of the element's sizer item, when a sizer holds it.
std::optional<wxSize> onScreenSize(LayoutSupport* element) {
    PaintedSizer* sizer = element->getContainingSizer();
    // Without a sizer or an item in it there is no layout result to read; the callers then leave
    // the clone's size and margin as they were cloned.
    if (!sizer)
        return std::nullopt;
    std::optional<PaintedSizerItem> item = sizer->findSizerItem(element);
    if (!item)
        return std::nullopt;
    const Boundaries& inner = item->getLayoutResult().getInnerBoundaries();
    return wxSize(inner.width, inner.height);
}

} // namespace

LayoutSupport* PrototypeCreator::createPrototype(LayoutSupport* element) {
    if (!element)
        return nullptr;
    return useCreatePrototype(element, element->clone());
}

LayoutSupport* PrototypeCreator::useCreatePrototype(LayoutSupport*, LayoutSupport* clone) {
    return clone;
}

LayoutSupport* DefaultPrototypeCreator::useCreatePrototype(LayoutSupport* element,
                                                           LayoutSupport* clone) {
    if (!element || !clone)
        return clone;
    std::optional<wxSize> size = onScreenSize(element);
    if (!size)
        return clone;
    Styles* styles = clone->getStyles();
    styles->setMargin(BaseSize<int>(0));
    // The inner box is measured as it lies on screen, the absolute size before rotation: a box 24
    // wide and 180 high becomes 180 by 24.
    if (styles->getRotate() == ROTATED)
        *size = wxSize(size->y, size->x);
    styles->setAbsoluteSize(*size);
    return clone;
}

LayoutSupport* PaintedEntityPrototypeCreator::useCreatePrototype(LayoutSupport* element,
                                                                 LayoutSupport* clone) {
    auto* entity = dynamic_cast<PaintedEntity*>(element);
    auto* copy = dynamic_cast<PaintedEntity*>(clone);
    // Both casts must succeed; otherwise the copy still gets the plain sizing of the base class.
    if (!entity || !copy)
        return DefaultPrototypeCreator::useCreatePrototype(element, clone);
    if (std::optional<wxSize> size = onScreenSize(element)) {
        Styles* styles = copy->getStyles();
        styles->setMargin(BaseSize<int>(0));
        if (styles->getRotate() != ROTATED) {
            if (entity->isWithCollapsible()) {
                // The toggle's width comes from the original, which has been laid out. A row 300
                // wide with a toggle of 16 and an indent of 20 gives a copy 264 wide.
                if (InnerScope* toggle = entity->findScope(PaintedEntity::COLLAPSE_SCOPE))
                    size->x -= toggle->getRect().width;
            }
            if (entity->isWithLevelIndent())
                size->x -= entity->getIndent();
        } else {
            *size = wxSize(size->y, size->x);
        }
        styles->setAbsoluteSize(*size);
    }
    // Only the copy loses these parts; the row being dragged keeps them.
    copy->setWithClose(false);
    copy->setWithLevelIndent(false);
    copy->setWithCollapsible(false);
    if (copy->isWithColorBar() && copy->isExposeColorBarScope()) {
        copy->setExposeColorBarScope(false);
        copy->conceilInnerScope(PaintedEntity::COLOR_BAR_SCOPE);
    }
    return copy;
}

PrototypeFactory::PrototypeFactory()
    : defaultCreator(std::make_unique<DefaultPrototypeCreator>()) {}

PrototypeFactory::~PrototypeFactory() = default;

void PrototypeFactory::add(std::unique_ptr<LayoutSupport> sample,
                           std::unique_ptr<PrototypeCreator> creator) {
    if (!sample)
        throw std::bad_typeid();
    add(typeid(*sample), std::move(creator));
}

void PrototypeFactory::add(const std::type_info& type, std::unique_ptr<PrototypeCreator> creator) {
    // try_emplace leaves the argument untouched when the key exists, so a second creator for a
    // type dies with the parameter and pointers from findCreator stay valid.
    creators.try_emplace(std::type_index(type), std::move(creator));
}

PrototypeCreator* PrototypeFactory::findCreator(const std::type_info& type) const {
    auto found = creators.find(std::type_index(type));
    return found == creators.end() ? nullptr : found->second.get();
}

LayoutSupport* PrototypeFactory::createPrototype(LayoutSupport* element) {
    if (!element)
        return nullptr;
    PrototypeCreator* creator = findCreator(typeid(*element));
    // A type registered with a null creator also ends at the default one.
    return (creator ? creator : defaultCreator.get())->createPrototype(element);
}
