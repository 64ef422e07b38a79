#pragma once

#include <string>

namespace vantrel::tfs {

// Which version of an item a query or a pend means: the latest, a changeset, or a label.
class VersionSpec {
public:
    enum class Kind { Latest, Changeset, Label };

    static VersionSpec Latest() { return VersionSpec(Kind::Latest, 0, {}, {}); }
    static VersionSpec Changeset(int changesetId) {
        return VersionSpec(Kind::Changeset, changesetId, {}, {});
    }
    // An empty scope finds the label of that name whatever its scope (the first when there are several).
    static VersionSpec Label(std::string name, std::string scope = {}) {
        return VersionSpec(Kind::Label, 0, std::move(name), std::move(scope));
    }
    // "T", "C12", "Lname" or "Lname@$/scope".
    static VersionSpec Parse(const std::string& text);

    Kind GetKind() const { return m_kind; }
    bool IsLatest() const { return m_kind == Kind::Latest; }
    int ChangesetId() const { return m_changesetId; }
    const std::string& LabelName() const { return m_label; }
    const std::string& LabelScope() const { return m_scope; }
    std::string ToString() const;

private:
    VersionSpec(Kind kind, int changesetId, std::string label, std::string scope)
        : m_kind(kind), m_changesetId(changesetId), m_label(std::move(label)), m_scope(std::move(scope)) {}

    Kind m_kind;
    int m_changesetId;
    std::string m_label;
    std::string m_scope;
};

inline VersionSpec ChangesetVersionSpec(int changesetId) {
    return VersionSpec::Changeset(changesetId);
}
inline VersionSpec LabelVersionSpec(std::string name, std::string scope = {}) {
    return VersionSpec::Label(std::move(name), std::move(scope));
}

} // namespace vantrel::tfs
