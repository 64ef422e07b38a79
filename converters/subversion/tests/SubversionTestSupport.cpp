/*
 * Gives the Subversion converter tests a configured but not yet started session, short mapping
 * values and a sorted folder listing. MakeSession takes over the provider it is given and hands
 * the finished session to the caller.
 */
#include "converters/subversion/tests/SubversionTestSupport.h"

#include <algorithm>
#include <filesystem>

namespace vantrel::converters::subversion::test {

std::unique_ptr<SVNVersionControlSession> MakeSession(const std::string& folder,
                                                      std::unique_ptr<SVNProvider> provider,
                                                      std::vector<toolkit::VersionControlMapping> mappings) {
    auto session = std::make_unique<SVNVersionControlSession>();
    toolkit::SessionSetup setup;
    setup.Id = "svn1";
    setup.ProviderId = "SubversionProvider";
    setup.Mappings = std::move(mappings);
    setup.Source = std::move(provider);
    setup.ConfigurationFolder = folder;
    session->Configure(std::move(setup));
    return session;
}

toolkit::VersionControlMapping Mapping(std::string source, std::string target, bool cloak) {
    toolkit::VersionControlMapping mapping;
    mapping.Source = std::move(source);
    mapping.Target = std::move(target);
    mapping.Cloak = cloak;
    return mapping;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    // The iterator promises no order, so the names are sorted below to let tests compare whole
    // lists. A folder that does not exist raises a filesystem error here instead of giving an
    // empty list.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vantrel::converters::subversion::test
