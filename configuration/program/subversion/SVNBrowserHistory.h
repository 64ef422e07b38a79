#pragma once

#include "configuration/program/subversion/SVNHistoricalFolderSource.h"

#include <memory>

namespace vantrel::setwright {

class SVNRepositoryBrowser;

// The repository browser's history walk as the branch page scans with it.
class SVNBrowserHistory : public SVNHistoricalFolderSource {
public:
    explicit SVNBrowserHistory(std::shared_ptr<SVNRepositoryBrowser> browser)
        : m_browser(std::move(browser)) {}

    std::optional<std::vector<std::string>>
    GetHistoricalChildrenFolders(const std::string& path, std::int32_t start, std::int32_t end,
                                 const SVNBrowserCallback& callback) override;

private:
    std::shared_ptr<SVNRepositoryBrowser> m_browser;
};

} // namespace vantrel::setwright
