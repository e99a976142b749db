#include "export/views/DocxSelectionViewExporter.h"
