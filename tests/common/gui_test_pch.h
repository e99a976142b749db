// Precompiled once for all GUI test executables (ka_gui_test_pch in tests/CMakeLists.txt) and
// included before each of their files: what the core tests' header holds, and the toolkit's GUI
// headers that most GUI test files parse.
#pragma once

#include "common/core_test_pch.h"

#include <wx/affinematrix2d.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/colour.h>
#include <wx/cursor.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>
#include <wx/window.h>
