// The StarTeam look-ups the scan's parts share: views at a time, branch times, revision dates,
// source views, item versions, items by id, user names and the property lists.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamProvider.h"
#include "platform/starteam/Server.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>

namespace vantrel::converters::starteam {

using toolkit::TraceManager;
namespace st = vantrel::starteam;

// Answers questions about views, items, revisions and users that other parts of the scan ask,
// mostly through RetryOnServerError. Type objects, branch times, the VIEW_ID property id and user
// names are kept in members after the first look-up and reused. FindSourceViewItem is the centre
// of the item look-ups: it calls FindItemInViewByRef, which relies on ViewAtTime and
// GetItemVersion, and both GetRevisionView and LatestModificationBelow build on its result.
// GetViewBranchTime and GetUserName fall back to a weaker answer and log a line when the preferred
// source fails.
void StarTeamAnalysisProvider::WarnServerRetry(const char* what, const std::exception& failure) const {
    TraceManager::TraceWarning(std::string("The StarTeam server refused ") + what +
                               "; trying once more: " + failure.what());
}

st::View StarTeamAnalysisProvider::ViewAtTime(const st::View& view, const core::DateTime& time) {
    return RetryOnServerError("a view at a time",
                              [&] { return st::View(view, st::ViewConfiguration::CreateFromTime(time)); });
}

// The type is fetched on first use and kept in the provider, so the returned reference must not be
// used after the provider is gone. FolderType works the same way.
const st::Type& StarTeamAnalysisProvider::FileType() {
    if (!m_fileType)
        m_fileType = m_server->TypeForName(st::TypeNames::FILE);
    return *m_fileType;
}

const st::Type& StarTeamAnalysisProvider::FolderType() {
    if (!m_folderType)
        m_folderType = m_server->TypeForName(st::TypeNames::FOLDER);
    return *m_folderType;
}

namespace {

// Both property lists start from these names, and FindItemOfType passes the finished lists to
// PopulateNow. VIEW_ID has to stay among them because FindSourceViewItem and GetRevisionDate read
// it from the items.
std::vector<std::string> CommonProperties() {
    using P = st::PropertyNames;
    return {P::COMMENT,         P::CREATED_TIME,  P::CREATED_USER_ID,  P::DELETED_TIME,   P::DELETED_USER_ID,
            P::DOTNOTATION,     P::MODIFIED_TIME, P::MODIFIED_USER_ID, P::OBJECT_ID,      P::PARENT_OBJECT_ID,
            P::PARENT_REVISION, P::PATH_REVISION, P::REVISION_NUMBER,  P::ROOT_OBJECT_ID, P::VIEW_ID};
}

// The type's primary descriptor and its first other descriptor, each when it has one.
void AddDescriptors(const st::Type& type, std::vector<std::string>& names) {
    const st::Property* primary = nullptr;
    const st::Property* secondary = nullptr;
    // The first match wins in each role, and a primary descriptor is never taken as the secondary
    // one, even when a primary has already been found.
    for (const st::Property& property : type.Properties()) {
        if (property.IsPrimaryDescriptor() && !primary)
            primary = &property;
        else if (property.IsDescriptor() && !property.IsPrimaryDescriptor() && !secondary)
            secondary = &property;
    }
    // A descriptor may be a property the list already holds, such as the file name, so the search
    // keeps it from being listed twice. This works only because the callers add their own names
    // before calling.
    for (const st::Property* property : {primary, secondary})
        if (property && std::find(names.begin(), names.end(), property->Name()) == names.end())
            names.push_back(property->Name());
}

} // namespace

std::vector<std::string> StarTeamAnalysisProvider::FilePropertyList() {
    std::vector<std::string> names = CommonProperties();
    names.push_back(st::PropertyNames::FILE_VIEW_VERSION);
    names.push_back(st::PropertyNames::FILE_NAME);
    AddDescriptors(FileType(), names);
    return names;
}

std::vector<std::string> StarTeamAnalysisProvider::FolderPropertyList() {
    std::vector<std::string> names = CommonProperties();
    names.push_back(st::PropertyNames::FOLDER_NAME);
    names.push_back(st::PropertyNames::FOLDER_PATH);
    AddDescriptors(FolderType(), names);
    return names;
}

// The kind of base configuration decides the time: a root view uses its creation, a label-based
// one the label's time, a time-based one the configured time, and a promotion-state one the latest
// modification found just after its creation. The result is cached by view id, including the
// fallback, so the warning comes once for each view.
core::DateTime StarTeamAnalysisProvider::GetViewBranchTime(const st::View& view) {
    if (auto cached = m_viewBranchTimes.find(view.ViewID()); cached != m_viewBranchTimes.end())
        return cached->second;
    // This value stands when the base configuration is of none of the kinds tested below.
    core::DateTime time = view.CreatedTime();
    try {
        const st::ViewConfiguration base = view.BaseConfiguration();
        if (view.IsRoot()) {
            time = view.CreatedTime();
        } else if (base.IsLabelBased()) {
            // The parent from GetParentView is preferred and the view's own ParentView is the
            // second choice. With neither, the label list is empty and the search ends as not
            // found.
            const std::optional<st::View> parent = GetParentView(view);
            const std::optional<st::View> labelled = parent ? parent : view.ParentView();
            bool found = false;
            for (const st::Label& label : labelled ? labelled->Labels() : std::vector<st::Label>{})
                if (label.ID() == base.LabelID()) {
                    time = label.Time();
                    found = true;
                    break;
                }
            // The exception does not leave the method: the handler below turns it into a warning
            // and the creation time.
            if (!found)
                throw toolkit::MigrationException("the label " + std::to_string(base.LabelID()) +
                                                  " of its base configuration is not found in its parent");
        } else if (base.IsTimeBased()) {
            time = base.Time();
        } else if (base.IsPromotionStateBased()) {
            // The view is read one resolution step after its creation, and the root folder's
            // modification time seeds the maximum that the walk then raises.
            const st::View then = ViewAtTime(view, view.CreatedTime().AddMilliseconds(TimeResolutionView()));
            const st::Folder root = then.RootFolder();
            time = LatestModificationBelow(root, root.ModifiedTime());
        }
    } catch (const std::exception& failure) {
        const std::string text = "The branch time of the view " + view.Name() + " (" +
                                 std::to_string(view.ViewID()) + ") cannot be told; its creation time " +
                                 view.CreatedTime().ToIsoString() + " is used: " + failure.what();
        WarningLine(text);
        // A failure may come after time was assigned, so the creation time named in the warning is
        // set again here.
        time = view.CreatedTime();
    }
    m_viewBranchTimes.emplace(view.ViewID(), time);
    return time;
}

// Walks the tree depth first and returns the latest relevant time at or below the folder. The
// running value is a lower bound handed down from the parent, so the result is never earlier than
// it.
core::DateTime StarTeamAnalysisProvider::LatestModificationBelow(const st::Folder& folder,
                                                                 core::DateTime running) {
    const auto follow = [&](const st::Item& item, const core::DateTime& limit) {
        // The lambda changes the method's running value by reference. The item's own time counts
        // even if no source item is found; only the path history below is then skipped.
        running = std::max(running, item.ModifiedTime());
        if (!FindSourceViewItem(item))
            return;
        const std::string current =
            (item.ParentFolderHierarchy().empty() ? std::string() : item.ParentFolderHierarchy()) +
            item.Name();
        // The id map knows where the source lay; follow it forward while it lay elsewhere.
        for (int guard = 0; guard < 1000; ++guard) {
            // Each step asks where the item lay at the running time and moves on to the end of
            // that stay. If it lay elsewhere from 10:00 to 10:05 and the limit is 11:00, running
            // becomes 10:05 and the next look-up starts there. The walk ends at the current path,
            // an open-ended stay or one that reaches the limit.
            auto path = IdMap().FindPath(item.ItemID(), running, false);
            if (!path || path->Path == current || path->Until == core::DateTime::MaxValue() ||
                !(path->Until < limit))
                break;
            running = path->Until;
        }
    };
    // A blacklisted folder does not count itself, but its files and subfolders are still visited.
    // The maximum date as limit lets the folder's path be followed through each stay that has an
    // end.
    if (!BlackList().contains(folder.ItemID()))
        follow(folder, core::DateTime::MaxValue());
    for (const st::Item& file : folder.GetItems(FileType())) {
        // A file older than the running time cannot raise the maximum, so its source is not looked
        // up, which saves server calls.
        if (BlackList().contains(file.ItemID()) || file.ModifiedTime() < running)
            continue;
        follow(file, file.ModifiedTime());
    }
    // Each subfolder starts from this folder's running time, not from a sibling's result. Passing
    // latest down instead would make the files skipped in one subtree depend on the order of the
    // subfolders.
    core::DateTime latest = running;
    for (const st::Folder& sub : folder.SubFolders())
        latest = std::max(latest, LatestModificationBelow(sub, running));
    return latest;
}

// Picks the date under which a revision counts in the view. Say the view was created on day 5, the
// item modified on day 1 and the revision view is another, unmapped one below a mapped ancestor. A
// record of day 8 gives day 8, the later of record and modification; a record of day 3 gives day
// 5, the view's creation.
core::DateTime StarTeamAnalysisProvider::GetRevisionDate(const st::View& view, const st::View& revisionView,
                                                         const std::optional<st::ItemRevision>& record,
                                                         const st::Item& item) {
    const core::DateTime modified = item.ModifiedTime();
    if (!record)
        return modified;
    // The item belongs to this view and its record marks a branch, so the modification time
    // already is the date and the record's time is not considered.
    if (item.Get(ViewIdPropertyId()).AsNumber() == view.ViewID() &&
        (record->BranchFlag || record->BranchState))
        return modified;
    const bool otherView = revisionView.ViewID() != view.ViewID();
    const bool mappedAbove = otherView && IsMappedAtOrAbove(view, revisionView);
    if (mappedAbove || view.CreatedTime() < record->Time)
        return std::max(record->Time, modified);
    // The content predates the view and comes from a view that is not migrated, so it first
    // appears when the view is created.
    if (otherView && !mappedAbove && GetMappedAncestorView(view) && modified < view.CreatedTime())
        return view.CreatedTime();
    return modified;
}

int StarTeamAnalysisProvider::ViewIdPropertyId() {
    // The value -1 means not looked up yet. A missing property throws before the assignment, so a
    // later call tries again.
    if (m_viewIdPropertyId == -1) {
        const st::Property* property = FileType().FindProperty(st::PropertyNames::VIEW_ID);
        if (!property)
            throw st::NoSuchPropertyException(st::PropertyNames::VIEW_ID, -1,
                                              "The file type has no property VIEW_ID.");
        m_viewIdPropertyId = property->ID();
    }
    return m_viewIdPropertyId;
}

// Finds the view an item's revision comes from, together with the item there. An item whose
// VIEW_ID is its own view is its own source; otherwise the references are searched, and an empty
// result means that no source could be told.
std::optional<StarTeamAnalysisProvider::ViewItem>
StarTeamAnalysisProvider::FindSourceViewItem(const st::Item& item) {
    // The server's calls are those of the reference search, which retries on its own.
    const int viewId = static_cast<int>(item.Get(ViewIdPropertyId()).AsNumber());
    if (viewId == item.ViewID())
        return ViewItem{GetView(viewId), item};
    if (auto found = FindItemInViewByRef(item, viewId))
        return found;
    const st::View own = GetView(item.ViewID());
    // With no related item found, the item counts as its own source only if it was modified at or
    // after its view's creation. An earlier modification cannot have been made in this view.
    if (!(item.ModifiedTime() < own.CreatedTime()))
        return ViewItem{own, item};
    return std::nullopt;
}

// Goes through the item's related references to the same object in the given view and returns the
// first one whose version has the same dot notation. The returned view may be the view at an
// earlier time, not the current one.
std::optional<StarTeamAnalysisProvider::ViewItem>
StarTeamAnalysisProvider::FindItemInViewByRef(const st::Item& item, int viewId) {
    return RetryOnServerError("a related item", [&]() -> std::optional<ViewItem> {
        std::optional<st::View> view;
        // A view that GetView cannot supply gives an empty result here, inside the retried call,
        // so this exception does not reach RetryOnServerError.
        try {
            view = GetView(viewId);
        } catch (const toolkit::MigrationException&) {
            return std::nullopt;
        }
        const st::Type type = item.Type();
        for (const st::ItemReference& reference : item.References()) {
            if (!reference.IsRelated || reference.ObjectID != item.ObjectID() || reference.ViewID != viewId)
                continue;
            // An item deleted from the view is no longer found in its present state, so the view
            // is read one resolution step before the deletion.
            const st::View where =
                st::IsNoTime(reference.DeletedTime)
                    ? *view
                    : ViewAtTime(*view, reference.DeletedTime.AddMilliseconds(-TimeResolutionView()));
            std::optional<st::Item> found = where.FindItem(type, reference.ItemID);
            if (!found) {
                DetailLine("The item " + std::to_string(reference.ItemID) + " is not found in the view " +
                           view->Name());
                continue;
            }
            st::Item version = GetItemVersion(*found, item.ViewVersion());
            if (version.DotNotation() == item.DotNotation())
                return ViewItem{where, version};
        }
        return std::nullopt;
    });
}

std::optional<st::View> StarTeamAnalysisProvider::GetRevisionView(const st::Item& item) {
    std::optional<ViewItem> found = FindSourceViewItem(item);
    if (!found)
        return std::nullopt;
    return found->View;
}

// The item in hand is returned without a server call when it already is the wanted version. A
// disembodied item is always fetched through its history, even if the numbers agree.
st::Item StarTeamAnalysisProvider::GetItemVersion(const st::Item& item, int viewVersion) {
    if (!item.IsDisembodied() && item.ViewVersion() == viewVersion)
        return item;
    return RetryOnServerError("an item version", [&] { return item.GetFromHistoryByVersion(viewVersion); });
}

std::optional<st::Item> StarTeamAnalysisProvider::FindItemOfType(const st::View& view, const st::Type& type,
                                                                 std::int32_t itemId, bool populate) {
    return RetryOnServerError("an item by id", [&] {
        // Files and folders are both loaded from the root, whichever type is asked for, before the
        // item is looked up in the same view.
        if (populate) {
            const st::Folder root = view.RootFolder();
            root.PopulateNow(FileType().Name(), FilePropertyList(), -1);
            root.PopulateNow(FolderType().Name(), FolderPropertyList(), -1);
        }
        return view.FindItem(type, itemId);
    });
}

std::optional<st::Item> StarTeamAnalysisProvider::FindItemOfType(const st::View& view,
                                                                 framework::CommonItemType type,
                                                                 std::int32_t itemId, bool populate) {
    return FindItemOfType(view, type == framework::CommonItemType::Folder ? FolderType() : FileType(), itemId,
                          populate);
}

// Tries the account's log-on name, the account's name, the user record and finally the number, so
// the returned name is never empty. An exception from the user record that gets through
// RetryOnServerError leaves the method, and nothing is cached.
std::string StarTeamAnalysisProvider::GetUserName(int userId) {
    if (auto cached = m_userNames.find(userId); cached != m_userNames.end())
        return cached->second;
    std::string name;
    try {
        if (std::optional<st::UserAccount> account = m_server->Administration().FindUserAccount(userId)) {
            name = account->LogOnName();
            if (name.empty()) {
                name = account->Name();
                InformationLine("The user " + std::to_string(userId) + " has no log-on name; named " + name);
            }
            if (name.empty()) {
                name = std::to_string(userId);
                InformationLine("The user " + std::to_string(userId) + " has no name; named by the number");
            }
        }
    } catch (const std::exception& failure) {
        // The flag belongs to the provider and not to one user, so unreadable accounts are
        // reported once instead of for each user.
        if (!m_userAccountWarningGiven) {
            m_userAccountWarningGiven = true;
            InformationLine("The user accounts cannot be read; users are named from their records: " +
                            std::string(failure.what()));
        }
    }
    // An account that was found has given at least the number by now. The name is empty only if
    // there is no account or reading it failed.
    if (name.empty()) {
        name = RetryOnServerError("a user", [&] { return m_server->GetUser(userId).Name(); });
        if (!name.empty())
            InformationLine("The user " + std::to_string(userId) + " is named from the user record: " + name);
    }
    if (name.empty()) {
        name = std::to_string(userId);
        InformationLine("The user " + std::to_string(userId) + " is named by the number");
    }
    m_userNames.emplace(userId, name);
    return name;
}

} // namespace vantrel::converters::starteam
