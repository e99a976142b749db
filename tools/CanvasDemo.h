#pragma once

#include <wx/image.h>

class wxWindow;

/// The canvas demo: a scene of entity-like rows (a colour bar, a label and a count) laid out
/// and painted by a real canvas, shared by the demo program and the pixel test.
namespace canvasdemo {

constexpr int ROW_COUNT = 200;
constexpr int ROW_HEIGHT = 28;
constexpr int VIEW_WIDTH = 320;
constexpr int VIEW_HEIGHT = 560;

/// Lays out the rows on a canvas inside the parent and paints the whole content, page by
/// page, into one image of VIEW_WIDTH x (ROW_COUNT * ROW_HEIGHT) pixels through a memory
/// device context. Texts use DejaVu Sans (pinned, so the picture is the same on every machine
/// with that font).
wxImage renderRows(wxWindow* parent);

} // namespace canvasdemo
