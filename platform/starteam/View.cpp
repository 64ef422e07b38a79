/*
 * Answers questions about one view and checks files out of it, through handles that share a
 * context. The context joins the owner and the view's row with a point: now, a time or a label. A
 * read first passes Need, which yields the model, then answers from the context or looks items up,
 * mostly with FindInView, so that folders and checkouts follow the point. Showing the view at
 * another point, or as a recycle bin, starts a new context and leaves existing handles as they
 * were.
 */
#include "platform/starteam/View.h"

#include "platform/starteam/detail/Handles.h"

namespace vantrel::starteam {

using namespace detail;

namespace detail {
void CheckoutRevision(Model& model, const ItemData& data, const std::string& target);
}

namespace {

// Passes the call name to the owner before anything is read. Only calls marked as requests also
// name the view, as in "view 42"; the others work from the context already held.
Model& Need(const ViewContext& view, const char* call, bool request = false) {
    return view.Owner->Require(call, request ? "view " + std::to_string(view.Row.Id) : std::string());
}

// Leaves out the point, the tree and the recycle-bin settings, because a tree belongs to the point
// it was built for and would show the wrong items at another.
std::shared_ptr<ViewContext> Fresh(const ViewContext& view) {
    auto context = std::make_shared<ViewContext>();
    context->Owner = view.Owner;
    context->Row = view.Row;
    return context;
}

} // namespace

ViewConfiguration ViewConfiguration::CreateFromTime(const DateTime& time) {
    ViewConfiguration configuration;
    configuration.m_kind = Kind::Time;
    configuration.m_time = DateTime::FromUnixMilliseconds(time.ToUnixMilliseconds());
    return configuration;
}

ViewConfiguration ViewConfiguration::CreateFromLabel(int labelId) {
    ViewConfiguration configuration;
    configuration.m_kind = Kind::Label;
    configuration.m_labelId = labelId;
    return configuration;
}

ViewConfiguration ViewConfiguration::CreatePromotionState(std::string name, int labelId) {
    ViewConfiguration configuration;
    configuration.m_kind = Kind::PromotionState;
    configuration.m_labelId = labelId;
    configuration.m_state = std::move(name);
    return configuration;
}

std::string ViewConfiguration::ToString() const {
    switch (m_kind) {
    case Kind::Floating:
        return "floating";
    case Kind::Time:
        return "time " + m_time.ToIsoString();
    case Kind::Label:
        return "label " + std::to_string(m_labelId);
    case Kind::PromotionState:
        return "promotion state " + m_state + " (label " + std::to_string(m_labelId) + ")";
    }
    return {};
}

// Takes only the owner and row from the given view, so a point that view already had is replaced,
// not combined with the new one.
View::View(const View& view, const ViewConfiguration& configuration) {
    auto& model = Need(*view.m_context, "View", true);
    auto context = Fresh(*view.m_context);
    if (configuration.IsTimeBased()) {
        context->Point = ViewPoint::AtTime(ToMillis(configuration.Time()));
    } else if (configuration.IsLabelBased() || configuration.IsPromotionStateBased()) {
        // A promotion state is resolved through its label id alone and its name is dropped, so a
        // view opened with state "Test" on label 7 later reports label 7 from Configuration. A
        // label of another view is refused like a missing one.
        auto label = model.Db().Label(configuration.LabelID());
        if (!label || label->ViewId != view.m_context->Row.Id)
            throw ServerException(ErrorCodes::LabelNotFound,
                                  "The view " + view.m_context->Row.Name + " (" +
                                      std::to_string(view.m_context->Row.Id) + ") has no label with id " +
                                      std::to_string(configuration.LabelID()) + ".");
        context->Point = ViewPoint::AtLabel(label->Id);
    }
    m_context = context;
}

int View::ViewID() const {
    Need(*m_context, "ViewID");
    return m_context->Row.Id;
}

std::string View::Name() const {
    Need(*m_context, "Name");
    return m_context->Row.Name;
}

std::string View::Description() const {
    Need(*m_context, "Description");
    return m_context->Row.Description;
}

DateTime View::CreatedTime() const {
    Need(*m_context, "CreatedTime");
    return ToTime(m_context->Row.Created);
}

int View::CreatedBy() const {
    Need(*m_context, "CreatedBy");
    return m_context->Row.CreatedBy;
}

int View::ProjectID() const {
    Need(*m_context, "ProjectID");
    return m_context->Row.ProjectId;
}

// A ParentId of 0 means no parent, and a parent whose row is not found gives the same empty
// result. The parent does not take over this handle's point, so opening a view at a time does not
// set its parent to that time.
std::optional<View> View::ParentView() const {
    auto& model = Need(*m_context, "ParentView", true);
    if (!m_context->Row.ParentId)
        return std::nullopt;
    auto row = model.Db().View(m_context->Row.ParentId);
    if (!row)
        return std::nullopt;
    auto context = std::make_shared<ViewContext>();
    context->Owner = m_context->Owner;
    context->Row = *row;
    return View(context);
}

// The root is looked up at this handle's point, so two handles of one view can give different
// revisions of it.
Folder View::RootFolder() const {
    auto& model = Need(*m_context, "RootFolder", true);
    auto data = FindInView(m_context, model, m_context->Row.RootFolder);
    if (!data)
        throw ServerException(ErrorCodes::ItemNotFound,
                              "The view " + m_context->Row.Name + " has no root folder.");
    return Folder(Item(data));
}

bool View::IsRoot() const {
    Need(*m_context, "IsRoot");
    return m_context->Row.Kind == ViewKind::Root;
}

bool View::IsBranch() const {
    Need(*m_context, "IsBranch");
    return m_context->Row.Kind == ViewKind::BranchAll || m_context->Row.Kind == ViewKind::BranchOnShare;
}

bool View::IsBranchAll() const {
    Need(*m_context, "IsBranchAll");
    return m_context->Row.Kind == ViewKind::BranchAll;
}

bool View::IsBranchOnShare() const {
    Need(*m_context, "IsBranchOnShare");
    return m_context->Row.Kind == ViewKind::BranchOnShare;
}

// Covers reference and blank views. A root view answers false both here and in IsBranch, so the
// two are not opposites.
bool View::IsBranchNone() const {
    Need(*m_context, "IsBranchNone");
    return m_context->Row.Kind == ViewKind::Reference || m_context->Row.Kind == ViewKind::Blank;
}

bool View::IsNonDerived() const {
    Need(*m_context, "IsNonDerived");
    return m_context->Row.Kind == ViewKind::Blank;
}

// Calls the public tests, so each flag passes Need under its own name, and an exception from one
// of them ends the whole list.
std::vector<std::pair<std::string, bool>> View::Flags() const {
    return {{"IsRoot", IsRoot()},
            {"IsBranch", IsBranch()},
            {"IsBranchAll", IsBranchAll()},
            {"IsBranchOnShare", IsBranchOnShare()},
            {"IsBranchNone", IsBranchNone()},
            {"IsNonDerived", IsNonDerived()}};
}

// Reads the configuration stored in the row, which does not depend on the point this handle looks
// at; Configuration reads that point instead.
ViewConfiguration View::BaseConfiguration() const {
    Need(*m_context, "BaseConfiguration");
    const auto& row = m_context->Row;
    switch (row.Config) {
    case ConfigKind::Floating:
        return {};
    case ConfigKind::Time:
        return ViewConfiguration::CreateFromTime(ToTime(row.ConfigTime));
    case ConfigKind::Label:
        return ViewConfiguration::CreateFromLabel(row.ConfigLabel);
    case ConfigKind::PromotionState:
        return ViewConfiguration::CreatePromotionState(row.ConfigState, row.ConfigLabel);
    }
    return {};
}

ViewConfiguration View::Configuration() const {
    Need(*m_context, "Configuration");
    switch (m_context->Point.PointKind) {
    case ViewPoint::Kind::Current:
        return {};
    case ViewPoint::Kind::Time:
        return ViewConfiguration::CreateFromTime(ToTime(m_context->Point.Time));
    case ViewPoint::Kind::Label:
        return ViewConfiguration::CreateFromLabel(m_context->Point.LabelId);
    }
    return {};
}

std::vector<Label> View::Labels() const {
    auto& model = Need(*m_context, "Labels", true);
    m_context->Owner->MaybeFail("labels", 0);
    std::vector<Label> labels;
    // Each label handle gets its own copy of the row, so it does not depend on the list read here.
    for (const auto& row : model.Db().Labels(m_context->Row.Id))
        labels.push_back(Label(m_context->Owner, std::make_shared<LabelRow>(row)));
    return labels;
}

RecycleBin View::RecycleBin() const {
    Need(*m_context, "RecycleBin");
    return starteam::RecycleBin(m_context);
}

// Makes a new context per call, so a changed setting shows in the next call while folders already
// handed out keep theirs. The settings must be in place before Populated yields the tree. The
// view's point is not carried over, so a view opened at a time gets the present bin.
Folder RecycleBin::RootFolder() const {
    auto& model = Need(*m_view, "RecycleBin.RootFolder", true);
    m_view->Owner->MaybeFail("recycle-bin", 0);
    auto context = Fresh(*m_view);
    context->RecycleBin = true;
    context->IncludeActive = m_active;
    context->IncludeDeletedFolders = m_folders;
    context->IncludeDeletedItems = m_items;
    auto& tree = context->Populated(model);
    auto found = tree.Entries.find(tree.RootId);
    if (found == tree.Entries.end())
        throw ServerException(ErrorCodes::ItemNotFound,
                              "The view " + m_view->Row.Name + " has no root folder.");
    return Folder(Item(MakeData(context, found->second)));
}

std::optional<Item> View::FindItem(const Type& type, int itemId) const {
    auto& model = Need(*m_context, "FindItem", true);
    auto data = FindInView(m_context, model, itemId);
    // Both kind tests must agree: a file type refuses a folder because IsFile is true while the
    // kind is not File. A type that is neither accepts only items that are neither.
    if (!data || (type.IsFile() != (data->Row.Kind == ItemKind::File)) ||
        (type.IsFolder() != (data->Row.Kind == ItemKind::Folder)))
        return std::nullopt;
    return Item(data);
}

std::optional<Folder> View::FindFolder(int itemId) const {
    auto item = FindItem(m_context->Owner->TypeFor(ItemKind::Folder), itemId);
    if (!item)
        return std::nullopt;
    return Folder(*item);
}

// Reads the store row without regard to the point or the deletion mark, so even a view opened at a
// time gives the last revision of the item's present binding.
std::optional<Item> View::GetDisembodiedItem(int itemId, const Type& type) const {
    auto& model = Need(*m_context, "GetDisembodiedItem", true);
    auto row = model.Db().Item(itemId);
    if (!row || row->ViewId != m_context->Row.Id || type.IsFile() != (row->Kind == ItemKind::File) ||
        type.IsFolder() != (row->Kind == ItemKind::Folder))
        return std::nullopt;
    SnapshotEntry entry;
    entry.ItemHistory = model.ItemHistory(*row);
    entry.RevisionIndex = static_cast<int>(entry.ItemHistory.Count) - 1;
    entry.FolderId = itemId == m_context->Row.RootFolder ? -1 : row->ParentId;
    // Moved last, because the history and the folder id are still taken from the row above.
    entry.Item = std::move(*row);
    return Item(MakeData(m_context, entry, true));
}

// Uses the given file only for its id. The revision comes from the manager's own view, so a file
// handle from the current view passed to a manager on a label checks out the label's revision.
void CheckoutManager::CheckoutTo(const File& file, const std::string& target) const {
    auto& model = Need(*m_view.Context(), "CheckoutTo", true);
    m_view.Context()->Owner->MaybeFail("check-out", file.Data().Row.Id);
    auto data = FindInView(m_view.Context(), model, file.Data().Row.Id);
    if (!data || data->Row.Kind != ItemKind::File)
        throw ServerException(ErrorCodes::ItemNotFound, "The view " + m_view.Context()->Row.Name +
                                                            " holds no file with id " +
                                                            std::to_string(file.Data().Row.Id) + " there.");
    CheckoutRevision(model, *data, target);
}

} // namespace vantrel::starteam
