#pragma once

#include "configuration/program/shared/ViewMappings.h"

#include <functional>
#include <string>
#include <vector>

namespace vantrel::configuration {
class RepositoryBrowser;
}

namespace vantrel::setwright {

// What one Generate of a view mapping page found. A run that failed part way keeps what it
// generated before the failure and says why it stopped, so the page can show it and ask before
// that partial list is merged.
struct ViewMappingRun {
    GeneratedViewMappings Generated;
    // The names that several views of the tree carry: a mapping names its view by name.
    std::vector<std::string> SharedNames;
    // Empty when every view was read.
    std::string Failure;
    // Stopped on request; what was found is no result.
    bool Stopped = false;

    bool Partial() const { return !Failure.empty(); }
};

// Called on a worker's thread: gives a view's source paths (each name its root folder had in
// its history, as a source path); a failure of the client throws.
using ViewSourcesFunction = std::function<std::vector<std::string>(const std::string& view)>;

// Loads the browser's view tree and generates the mappings of the entry over it. A view whose
// sources cannot be read ends the run with the mappings generated so far; `stopRequested` is
// asked before each view.
ViewMappingRun RunViewMappingGeneration(configuration::RepositoryBrowser& browser,
                                        const ViewMappingEntry& entry, const ViewSourcesFunction& sourcesOf,
                                        const std::function<bool()>& stopRequested);

} // namespace vantrel::setwright
