/*
 * Exports the converter id CVS through the dependency checker's macro.
 */
#include "runner/DependencyChecker.h"

VANTREL_EXPORT_CONVERTER_ID("CVS")
