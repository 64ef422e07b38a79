/*
 * Runs one generation from start to end: loads the view tree, collects the names that views share,
 * then hands the tree to GenerateViewMappings with a wrapper around the caller's sourcesOf. The
 * wrapper notices stops and failures and records them in the run that is returned. Stopped and
 * Failure are never both set, because whichever comes first makes the wrapper return nothing from
 * then on.
 */
#include "configuration/program/shared/ViewMappingRun.h"

#include "configuration/common/RepositoryBrowser.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/program/shared/ViewTree.h"

#include <map>

namespace vantrel::setwright {

using configuration::RepositoryItem;
using configuration::ResourceStrings;

namespace {

constexpr const char* NoViewTreeMessage = "The views of the project cannot be read.";
// {0} = view.
constexpr const char* ViewFailedFormat = "The root folder of the view {0} cannot be read: ";
constexpr const char* NoSourcesFormat = "The root folder of the view {0} has no history.";

std::vector<std::string> NamesOfSeveralViews(RepositoryItem& tree) {
    std::map<std::string, int> counts;
    for (const RepositoryItem* item : BreadthFirst(tree)) {
        ++counts[item->Name];
    }
    std::vector<std::string> shared;
    for (const auto& [name, count] : counts) {
        if (count > 1) {
            shared.push_back(name);
        }
    }
    return shared;
}

} // namespace

ViewMappingRun RunViewMappingGeneration(configuration::RepositoryBrowser& browser,
                                        const ViewMappingEntry& entry, const ViewSourcesFunction& sourcesOf,
                                        const std::function<bool()>& stopRequested) {
    ViewMappingRun run;
    const configuration::RepositoryItemPtr tree = browser.LoadRootItem();
    // Asked before the null test, so a load that gave no tree after a stop counts as stopped, not
    // failed.
    if (stopRequested()) {
        run.Stopped = true;
        return run;
    }
    if (!tree) {
        run.Failure = browser.ErrorMessage().empty() ? NoViewTreeMessage : browser.ErrorMessage();
        return run;
    }
    run.SharedNames = NamesOfSeveralViews(*tree);
    // Once a view fails (or a stop comes), the views after it give nothing: the list holds what
    // was generated before.
    const auto sources = [&](const std::string& view) -> std::vector<std::string> {
        if (run.Stopped || run.Partial()) {
            return {};
        }
        if (stopRequested()) {
            run.Stopped = true;
            return {};
        }
        // Caught here because an exception passing through GenerateViewMappings would lose the
        // mappings already collected there.
        try {
            auto found = sourcesOf(view);
            // GenerateViewMappings merely passes over a view without sources; here that ends the
            // run as a failure.
            if (found.empty()) {
                run.Failure = ResourceStrings::Format(NoSourcesFormat, {view});
                if (!browser.ErrorMessage().empty()) {
                    run.Failure += " " + browser.ErrorMessage();
                }
            }
            return found;
        } catch (const std::exception& error) {
            run.Failure = ResourceStrings::Format(ViewFailedFormat, {view}) + error.what();
            return {};
        }
    };
    // The remaining views are still walked after a stop, so a stopped run may carry mappings while
    // Partial() is false: test Stopped first.
    run.Generated = GenerateViewMappings(entry, *tree, sources);
    return run;
}

} // namespace vantrel::setwright
