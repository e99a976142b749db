#pragma once

#include <cstdint>

class Painted;
class PaintedPanel;
class PaintedSizer;

/// A non-owning reference to exactly one painted element, panel or sizer. A null pointer makes
/// the reference empty (kind 0) whatever its type.
class LayoutReference {
public:
    enum Kind : std::uint8_t { NOTHING = 0, PAINTED = 1, PANEL = 2, SIZER = 3 };

    LayoutReference() = default;
    LayoutReference(Painted* painted) { setPainted(painted); }
    LayoutReference(PaintedPanel* panel) { setPanel(panel); }
    LayoutReference(PaintedSizer* sizer) { setSizer(sizer); }

    bool hasPainted() const { return kind == PAINTED && target != nullptr; }
    bool hasPanel() const { return kind == PANEL && target != nullptr; }
    bool hasSizer() const { return kind == SIZER && target != nullptr; }
    bool isEmpty() const { return kind == NOTHING; }
    std::uint8_t getKind() const { return kind; }

    Painted* getPainted() const { return hasPainted() ? static_cast<Painted*>(target) : nullptr; }
    PaintedPanel* getPanel() const {
        return hasPanel() ? static_cast<PaintedPanel*>(target) : nullptr;
    }
    PaintedSizer* getSizer() const {
        return hasSizer() ? static_cast<PaintedSizer*>(target) : nullptr;
    }

    void setPainted(Painted* painted) { set(PAINTED, painted); }
    void setPanel(PaintedPanel* panel) { set(PANEL, panel); }
    void setSizer(PaintedSizer* sizer) { set(SIZER, sizer); }

    /// Same kind and same object.
    bool operator==(const LayoutReference& other) const {
        return kind == other.kind && target == other.target;
    }
    /// The referenced object as an untyped pointer (for hashing and identity).
    void* getTarget() const { return target; }

private:
    void set(Kind k, void* pointer) {
        kind = pointer ? k : NOTHING;
        target = pointer;
    }

    std::uint8_t kind = NOTHING;
    void* target = nullptr;
};
