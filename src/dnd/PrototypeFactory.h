#pragma once

#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>

class LayoutSupport;

/// Makes the drag image of an element: a new copy that the caller owns.
class PrototypeCreator {
public:
    virtual ~PrototypeCreator() = default;
    /// The element's own clone, passed through useCreatePrototype.
    LayoutSupport* createPrototype(LayoutSupport* element);

protected:
    /// The base returns the clone unchanged.
    virtual LayoutSupport* useCreatePrototype(LayoutSupport* element, LayoutSupport* clone);
};

/// The copy takes the size the element had on screen (its sizer item's inner box, width and
/// height swapped for an element rotated by -90 degrees), without margin.
class DefaultPrototypeCreator : public PrototypeCreator {
protected:
    LayoutSupport* useCreatePrototype(LayoutSupport* element, LayoutSupport* clone) override;
};

/// An entity row as it looked, at its on-screen width less the indent and collapse toggle,
/// without close button, indent, collapse toggle or exposed colour bar.
class PaintedEntityPrototypeCreator : public DefaultPrototypeCreator {
protected:
    LayoutSupport* useCreatePrototype(LayoutSupport* element, LayoutSupport* clone) override;
};

/// Picks the creator registered for exactly the element's dynamic type (no base-class
/// matching), else the default creator. Owns its creators.
class PrototypeFactory {
public:
    PrototypeFactory();
    virtual ~PrototypeFactory();
    PrototypeFactory(const PrototypeFactory&) = delete;
    PrototypeFactory& operator=(const PrototypeFactory&) = delete;

    /// Registers the creator for the dynamic type of the sample, which is not kept. The first
    /// registration of a type stays: a later creator for it is deleted. A null sample throws
    /// std::bad_typeid.
    void add(std::unique_ptr<LayoutSupport> sample, std::unique_ptr<PrototypeCreator> creator);
    /// The same for a type named directly, without making a sample.
    void add(const std::type_info& type, std::unique_ptr<PrototypeCreator> creator);
    template <typename T> void add(std::unique_ptr<PrototypeCreator> creator) {
        add(typeid(T), std::move(creator));
    }
    /// A new drag image for the element (owned by the caller).
    LayoutSupport* createPrototype(LayoutSupport* element);
    std::size_t size() const { return creators.size(); }
    /// The creator registered for the type, or null.
    PrototypeCreator* findCreator(const std::type_info& type) const;

private:
    std::unique_ptr<PrototypeCreator> defaultCreator;
    std::map<std::type_index, std::unique_ptr<PrototypeCreator>> creators;
};
