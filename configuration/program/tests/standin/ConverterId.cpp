// A converter file that only exports a converter id (STANDIN_CONVERTER_ID): the window's real
// dependency check then finds the plug-in's converter installed, for converters this system does
// not deliver.
#include "runner/DependencyChecker.h"

VANTREL_EXPORT_CONVERTER_ID(STANDIN_CONVERTER_ID)
