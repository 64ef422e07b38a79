#pragma once

#include "converters/tfs/TFSHistoryItem.h"
#include "framework/CommonChangeset.h"

#include <string>

namespace vantrel::converters::tfs {

// One source TFS changeset (or, for a label, the label's versions) as the analysis sees it.
class TFSChangeset : public framework::CommonChangeset<TFSChangeset, TFSHistoryItem> {
public:
    int ChangesetId() const { return m_changesetId; }
    void SetChangesetId(int id) { m_changesetId = id; }

    // The label's name, for label changesets.
    const std::string& LabelName() const { return m_labelName; }
    void SetLabelName(std::string name) { m_labelName = std::move(name); }
    // The source label's scope, for label changesets: a label is its name and its scope.
    const std::string& LabelScope() const { return m_labelScope; }
    void SetLabelScope(std::string scope) { m_labelScope = std::move(scope); }

    // The source changeset number, as decimal text: it names the change in the conversion
    // history and is what branch and merge versions refer to.
    std::string ChangesetIdentifier() override { return std::to_string(m_changesetId); }

    // The files in server-path order: a folder right before what it holds, ignoring case.
    void SortFiles() override;

private:
    int m_changesetId = 0;
    std::string m_labelName;
    std::string m_labelScope;
};

} // namespace vantrel::converters::tfs
