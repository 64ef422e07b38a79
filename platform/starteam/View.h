#pragma once

#include "platform/starteam/Item.h"
#include "platform/starteam/Label.h"
#include "platform/starteam/ViewConfiguration.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::starteam {

namespace detail {
struct ViewContext;
}

class View;

// The deleted items of a view: live folders as containers, deleted folders at their last place
// with their contents, deleted files in their last folder.
class RecycleBin {
public:
    void SetIncludeActiveItems(bool include) { m_active = include; }
    void SetIncludeDeletedFolders(bool include) { m_folders = include; }
    void SetIncludeDeletedItems(bool include) { m_items = include; }
    Folder RootFolder() const;

private:
    friend class View;
    explicit RecycleBin(std::shared_ptr<detail::ViewContext> view) : m_view(std::move(view)) {}
    std::shared_ptr<detail::ViewContext> m_view;
    bool m_active = true, m_folders = true, m_items = true;
};

class View {
public:
    explicit View(std::shared_ptr<detail::ViewContext> context) : m_context(std::move(context)) {}
    // The view as the configuration shows it: read-only, each item as it was then.
    View(const View& view, const ViewConfiguration& configuration);

    int ViewID() const;
    std::string Name() const;
    std::string Description() const;
    DateTime CreatedTime() const;
    int CreatedBy() const;
    int ProjectID() const;
    std::optional<View> ParentView() const;
    Folder RootFolder() const;
    bool IsRoot() const;
    bool IsBranch() const;
    bool IsBranchAll() const;
    bool IsBranchOnShare() const;
    bool IsBranchNone() const;
    bool IsNonDerived() const;
    // The kind flags by name, for a trace.
    std::vector<std::pair<std::string, bool>> Flags() const;
    ViewConfiguration BaseConfiguration() const;
    // How this handle looks at the view (floating for a view from its project).
    ViewConfiguration Configuration() const;
    std::vector<Label> Labels() const; // creation order
    starteam::RecycleBin RecycleBin() const;
    std::optional<Item> FindItem(const Type& type, int itemId) const;
    std::optional<Folder> FindFolder(int itemId) const;
    // The view's item of that id, live or deleted; none when the view lacks it.
    std::optional<Item> GetDisembodiedItem(int itemId, const Type& type) const;

    const std::shared_ptr<detail::ViewContext>& Context() const { return m_context; }

private:
    std::shared_ptr<detail::ViewContext> m_context;
};

// Checks out the revision a view (or view configuration) holds of a file.
class CheckoutManager {
public:
    explicit CheckoutManager(const View& view) : m_view(view) {}
    void CheckoutTo(const File& file, const std::string& target) const;

private:
    View m_view;
};

} // namespace vantrel::starteam
