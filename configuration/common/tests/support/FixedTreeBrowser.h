#pragma once

#include "configuration/common/RepositoryBrowser.h"

#include <string>
#include <vector>

namespace vantrel::configuration::testing {

// A browser for tests of the pages and dialogs: no top-level names, no second level, always
// connected, and a folder tree made whole from fixed paths below its root path (none without
// paths). A test overrides what its case needs.
class FixedTreeBrowser : public RepositoryBrowser {
public:
    explicit FixedTreeBrowser(std::string root = {}, std::vector<std::string> paths = {})
        : RepositoryBrowser('/', std::move(root)), m_paths(std::move(paths)) {}

    bool HasTopLevelNames() const override { return false; }
    bool TopLevelExists(const std::string&) override { return false; }
    bool HasSecondLevel() const override { return false; }
    RepositoryItemPtr FindByName(const RepositoryItemPtr&, const std::string&) override { return nullptr; }
    bool SecondLevelExists(const std::string&) override { return false; }
    bool TreeDependsOnTopLevel() const override { return false; }
    std::string GetItemPath(const RepositoryItem& item) override { return item.FullPath; }
    bool Connect() override { return true; }
    bool SelectScope() override { return true; }
    void Disconnect() override {}

protected:
    std::vector<std::string> GetTopLevelNames() override { return {}; }
    RepositoryItemPtr GetRootItem() override { return nullptr; }
    RepositoryItemPtr OnGetFolders(const std::string&, const std::string&,
                                   const std::optional<std::string>&) override {
        if (m_paths.empty()) {
            return nullptr;
        }
        auto top = std::make_shared<RepositoryItem>(RootPath());
        top->FullPath = RootPath();
        BuildTree(*top, m_paths, true);
        return top;
    }

private:
    std::vector<std::string> m_paths;
};

} // namespace vantrel::configuration::testing
