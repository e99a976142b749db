/*
 * Emits the single compiled copy of the view base that the header declares extern.
 */
#include "views/ViewArea.h"

template class ViewArea<ViewAreaData, ViewAreaState>;
