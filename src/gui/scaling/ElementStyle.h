#pragma once

#include <cstdint>

/// The three size classes of the user interface, ordered from the most compact.
enum class ElementStyle : std::uint8_t { xsmall = 0, small = 1, normal = 2 };

/// What caused a change of element style.
enum class ElementStyleSource : std::int32_t { BREAKPOINT = 0, PREFERENCE = 1 };

/// The record that travels with each element-style notification; never changes.
class ElementStyleEvent {
public:
    ElementStyleEvent(ElementStyle style, ElementStyleSource source)
        : elementStyle(style), source(source) {}
    ElementStyle getElementStyle() const { return elementStyle; }
    ElementStyleSource getSource() const { return source; }

private:
    ElementStyle elementStyle;
    ElementStyleSource source;
};
