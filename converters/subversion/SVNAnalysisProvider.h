#pragma once

#include "converters/subversion/SVNChangeset.h"
#include "converters/subversion/SVNHistoryItem.h"
#include "framework/CommonAnalysisProvider.h"

namespace vantrel::converters::subversion {

// The converter's history store: the framework's, over the Subversion types. It serves the
// analysis with the folder-content operations (GetFolderContents, GetEnclosingItems); paths are
// '/'-separated and case-sensitive, as Subversion's are.
class SVNAnalysisProvider : public framework::CommonAnalysisProvider<SVNChangeset, SVNHistoryItem> {
public:
    SVNAnalysisProvider() { SetPathMatcher(framework::PathMatcher('/', true)); }
};

} // namespace vantrel::converters::subversion
