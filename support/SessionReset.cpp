/*
 * Resets a session by looking up the rule for its converter and handing that rule's marks and
 * group-name test to the database layer, which does the actual work.
 */
#include "support/SessionReset.h"

#include "converters/subversion/SVNAnalysisEngine.h"
#include "converters/subversion/SVNChangeset.h"
#include "converters/tfs/TFSAnalysisEngine.h"

#include <vector>

namespace vantrel::support {

namespace {

const std::vector<SessionReset::Rule>& Rules() {
    using converters::subversion::SVNAnalysisEngine;
    using converters::subversion::SVNChangeset;
    using converters::tfs::TFSAnalysisEngine;
    // Built on the first call and never changed afterwards, so the pointers Find returns stay
    // valid for the rest of the program.
    static const std::vector<SessionReset::Rule> rules = {
        {"TFSProviderFactory", TFSAnalysisEngine::CurrentMarkName, "",
         &toolkit::DataAccessManager::IsDecimalChangeName},
        {"SVNProviderFactory", SVNAnalysisEngine::CurrentMarkName, "",
         [](std::string_view name) { return SVNChangeset::RevisionOfGroupName(name).has_value(); }},
    };
    return rules;
}

} // namespace

const SessionReset::Rule* SessionReset::Find(std::string_view providerType) {
    // Takes what follows the last colon: "module:SVNProviderFactory" gives "SVNProviderFactory",
    // and a text without a colon is used whole. The comparison is case-sensitive.
    const auto colon = providerType.rfind(':');
    const std::string_view factory =
        colon == std::string_view::npos ? providerType : providerType.substr(colon + 1);
    for (const auto& rule : Rules()) {
        if (rule.FactoryClass == factory) {
            return &rule;
        }
    }
    return nullptr;
}

int SessionReset::Run(toolkit::DataAccessManager& database, const std::string& sessionId,
                      std::string_view providerType) {
    const Rule* rule = Find(providerType);
    // A caller sees the same 0 as for a session without groups to remove; Find tells the two
    // apart.
    if (!rule) {
        return 0;
    }
    return database.ResetSession(sessionId, std::string(rule->Mark), std::string(rule->SecondMark),
                                 rule->IsChangeName);
}

} // namespace vantrel::support
