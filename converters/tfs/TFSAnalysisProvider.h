#pragma once

#include "converters/tfs/TFSChangeset.h"
#include "framework/CommonAnalysisProvider.h"

namespace vantrel::converters::tfs {

// The history store of the TFS-to-TFS converter: only its folder-content and list-comparison
// operations are used (by the folder change expansion); no analysed-history file is written.
class TFSAnalysisProvider : public framework::CommonAnalysisProvider<TFSChangeset, TFSHistoryItem> {};

} // namespace vantrel::converters::tfs
