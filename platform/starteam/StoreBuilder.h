#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/Error.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::starteam {

namespace detail {
class Writer;
} // namespace detail

// A change the builder cannot make (a missing path, a bad name, a date before the last one).
class BuildError : public core::Error {
public:
    using core::Error::Error;
};

enum class FeatureState { Off, On, Failing };
enum class ViewType { BranchAll, BranchOnShare, Reference, Blank };

// When and by whom a change is made. No time: the last change's time plus the step.
struct Change {
    std::optional<core::DateTime> At;
    std::optional<int> By; // a user id; none: the builder's default user
    std::string Comment;
};

struct UserSpec {
    std::string LogOnName;
    std::string Name;
    std::string Password;
    bool Admin = false;
    bool Account = true;
    bool Disabled = false;
};

struct ConfigSpec {
    enum class Kind { Floating, Time, Label, PromotionState } ConfigKind = Kind::Floating;
    core::DateTime Time;
    std::string Name; // label or promotion state of the parent view
};

struct ViewSpec {
    int ParentViewId = 0;
    std::string Name;
    std::string Description;
    ViewType Type = ViewType::BranchAll;
    ConfigSpec Config;
};

struct LabelSpec {
    std::string Name;
    std::string Description;
    bool Revision = false;
    bool Build = false;
    bool Locked = false;
    std::optional<core::DateTime> Time; // none: the change's time
};

// The only writer of a server store: tests fill stores with it, fixture scripts go through it.
// Paths are relative to a view's root folder, segments separated by '/' or '\'. Ids come from
// one counter per kind (items, objects, views, labels, users, projects) and are never reused.
class StoreBuilder {
public:
    static StoreBuilder Create(const std::string& folder);
    static StoreBuilder Open(const std::string& folder);
    ~StoreBuilder();
    StoreBuilder(StoreBuilder&&) noexcept;
    StoreBuilder& operator=(StoreBuilder&&) noexcept;

    // One transaction around many changes; without one every change commits on its own.
    void Begin();
    void Commit();
    void Rollback();

    void SetStep(std::int64_t milliseconds);
    void SetServerBuild(const std::string& build);
    void SetDescription(const std::string& description);
    void SetFeature(const std::string& name, FeatureState state);

    int AddUser(const UserSpec& user);
    void SetDefaultUser(int userId);

    // A project and its root view (named like the project); returns the root view's id.
    int AddProject(const std::string& name, const Change& change = {});
    int AddView(const ViewSpec& view, const Change& change = {});
    void AddPromotionState(int viewId, const std::string& name, const std::string& labelName);

    int Mkdir(int viewId, const std::string& path, const Change& change = {});
    int Add(int viewId, const std::string& path, const std::string& bytes, const Change& change = {});
    void Edit(int viewId, const std::string& path, const std::string& bytes, const Change& change = {});
    void Rename(int viewId, const std::string& path, const std::string& newName, const Change& change = {});
    void Move(int viewId, const std::string& path, const std::string& folderPath, const Change& change = {});
    int Share(int viewId, const std::string& path, int toViewId, const std::string& folderPath,
              bool branchOnChange, const Change& change = {});
    void Delete(int viewId, const std::string& path, const Change& change = {});

    int AddLabel(int viewId, const LabelSpec& label, const Change& change = {});
    void Attach(int viewId, const std::string& labelName, const std::string& path,
                std::optional<int> viewVersion = {});
    void Detach(int viewId, const std::string& labelName, const std::string& path);
    void DeleteLabel(int viewId, const std::string& labelName);

    // Test-only: make a call fail (count < 0: every time), hide a revision, drop a property.
    void Fail(const std::string& call, int itemId = 0, int count = -1);
    void PurgeRevision(int viewId, const std::string& path, int viewVersion);
    void DropProperty(const std::string& typeName, const std::string& propertyName);

    // Look-ups for scripts and tests.
    int FindView(const std::string& projectName, const std::string& viewName);
    int FindViewByName(const std::string& viewName); // unique in the store, else BuildError
    int ItemAt(int viewId, const std::string& path);
    std::optional<int> FindUser(const std::string& logOnName);
    const std::string& Folder() const;

private:
    explicit StoreBuilder(std::unique_ptr<detail::Writer> impl);
    std::unique_ptr<detail::Writer> m_impl;
};

} // namespace vantrel::starteam
