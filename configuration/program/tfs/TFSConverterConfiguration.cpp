/*
 * Specialises the shared pattern plug-in for TFS sources by supplying its texts, source page,
 * settings and source browser through the Make methods. One server list object runs through all of
 * it: the page, the browser and each fresh copy hold the same pointer. The browser follows the
 * server selected on the source page, so the page has to be made before the browser. Saving goes
 * through the base class first and then shows warnings about the mappings' sources, which do not
 * undo the save.
 */
#include "configuration/program/tfs/TFSConverterConfiguration.h"

#include "configuration/common/ResourceStrings.h"
#include "configuration/common/TfsRepositoryBrowser.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "configuration/program/tfs/TFSSessionSettings.h"

#include <algorithm>

namespace vantrel::setwright {

using namespace configuration;

namespace {

// The strings are matched by position, so their order matters.
PluginTexts Texts() {
    return {"libvantrel_tfs_converter.so", "TFS", "TFSProviderFactory", "vantrel_tfs_converter",
            "TfsProvider"};
}

} // namespace

// Starts a new, empty server list; only the private constructor below takes over an existing one.
TFSConverterConfiguration::TFSConverterConfiguration(std::vector<std::string> converterFolders)
    : TFSConverterConfiguration(std::move(converterFolders), std::make_shared<TfsServerList>()) {}

TFSConverterConfiguration::TFSConverterConfiguration(std::vector<std::string> converterFolders,
                                                     std::shared_ptr<TfsServerList> list)
    : PatternConverterConfiguration(Texts(), std::move(converterFolders)), m_list(std::move(list)) {}

std::unique_ptr<ConverterConfiguration> TFSConverterConfiguration::CreateFreshCopy() const {
    // Calls new directly because std::make_unique cannot reach the private constructor. Passing
    // m_list makes the copy share the list object, so a server added through one is there for the
    // other.
    std::unique_ptr<TFSConverterConfiguration> copy(
        new TFSConverterConfiguration(ConverterFolders(), m_list));
    CopyStateTo(*copy);
    return copy;
}

TFSSourceConnectionPage* TFSConverterConfiguration::SourcePage() const {
    return qobject_cast<TFSSourceConnectionPage*>(ConnectionPage());
}

ConfigurationPage* TFSConverterConfiguration::MakeConnectionPage() {
    // Kept in the page's own type for MakeSourceBrowser, which needs its selected server.
    m_source = new TFSSourceConnectionPage(m_list);
    return m_source;
}

std::shared_ptr<SessionSettings> TFSConverterConfiguration::MakeSettings() {
    return std::make_shared<TFSSessionSettings>();
}

std::shared_ptr<RepositoryBrowser> TFSConverterConfiguration::MakeSourceBrowser() {
    // The name source takes the page's server cell when it is constructed. Made while m_source is
    // still null, it would report an empty server name for good, even after a page appears.
    return std::make_shared<TfsRepositoryBrowser>(m_list,
                                                  std::make_shared<TfsSourceServerNameSource>(m_source));
}

std::vector<std::string> TFSConverterConfiguration::CheckMappingSources(
    const std::vector<std::pair<std::string, std::string>>& mappings) {
    std::vector<std::string> warnings;
    std::vector<std::string> projects;
    for (const auto& [source, destination] : mappings) {
        // The length test also catches an empty source and "$". Such a mapping gets this one
        // warning and is left out of the project count below.
        if (source == ServerRoot || source.size() <= 2) {
            warnings.push_back("The mapping of '" + source + "' to '" + destination +
                               "' maps the whole server: map the folders of one team project instead.");
            continue;
        }
        std::vector<std::string> elements;
        std::string element;
        // The added "/" flushes the last element, and empty elements are dropped. "$/Proj/main"
        // gives "$", "Proj", "main"; a doubled or trailing separator changes nothing.
        for (char c : source + "/") {
            if (c == '/') {
                if (!element.empty()) {
                    elements.push_back(element);
                }
                element.clear();
            } else {
                element += c;
            }
        }
        // "Proj/main" fails because its first element is not "$", and "$//" because only one
        // element remains. Past this check elements[1] exists and is the team project.
        if (elements.size() < 2 || elements.front() != RootElement) {
            warnings.push_back("The source '" + source +
                               "' is not a folder of a team project ('$/Project/...'); '" + source +
                               "' cannot be read from a TFS server.");
            continue;
        }
        // Keeps each project once, in order of first use: "$/A/x", "$/B/y" and "$/A/z" give A, B
        // and a single closing warning that names both.
        if (std::find(projects.begin(), projects.end(), elements[1]) == projects.end()) {
            projects.push_back(elements[1]);
        }
    }
    if (projects.size() > 1) {
        std::string names;
        for (const auto& project : projects) {
            names += (names.empty() ? "" : ", ") + project;
        }
        warnings.push_back("The mappings read from several team projects (" + names +
                           "): a session migrates the history of one team project.");
    }
    return warnings;
}

void TFSConverterConfiguration::SaveSession(pugi::xml_document& document, const std::string& sessionId) {
    // Must come first: the messages below block nothing and assume that the session is already
    // written.
    PatternConverterConfiguration::SaveSession(document, sessionId);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& mapping : MappingsPage()->Mappings) {
        pairs.emplace_back(mapping.Source, mapping.Destination);
    }
    // The session is saved: these only warn.
    for (const auto& warning : CheckMappingSources(pairs)) {
        detail::ShowMessage(MappingsPage(), "", warning, core::PromptLevel::Warning);
    }
}

} // namespace vantrel::setwright
