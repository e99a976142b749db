// The program's entry: the toolkit creates the one application object and runs it.
#include "app/Velstra.h"

wxIMPLEMENT_APP(Velstra);
