#pragma once

#include "framework/AnalysisEngineBase.h"
#include "framework/CommonChangeKind.h"
#include "framework/SessionMessageLog.h"
#include "platform/toolkit/ChangeGrouping.h"
#include "platform/toolkit/ChangeGroupingMananger.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/MigrationTypes.h"
#include "platform/toolkit/VersionControlSession.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::framework {

class CommonVersionControlSession;
class UserMappingStore;
namespace detail {
class CleanServerPaths;
class CompiledPattern;
} // namespace detail

// The part of every converter's analysis engine that does not depend on its history types: the
// settings it reads once, the label-name rules (rename pairs, prefix, include and exclude
// filters, clean-up), the clean-up of a change group's actions, the skip-marker test and the
// conversion-history test. CommonAnalysisEngine adds the handler table and Process.
class CommonAnalysisEngineBase : public AnalysisEngineBase {
public:
    // The change kinds, for subclasses.
    static constexpr CommonChangeKind Add = CommonChangeKind::Add;
    static constexpr CommonChangeKind Branch = CommonChangeKind::Branch;
    static constexpr CommonChangeKind Delete = CommonChangeKind::Delete;
    static constexpr CommonChangeKind Edit = CommonChangeKind::Edit;
    static constexpr CommonChangeKind Merge = CommonChangeKind::Merge;
    static constexpr CommonChangeKind Rename = CommonChangeKind::Rename;
    static constexpr CommonChangeKind Undelete = CommonChangeKind::Undelete;
    static constexpr CommonChangeKind Label = CommonChangeKind::Label;
    static constexpr CommonChangeKind DeleteLabel = CommonChangeKind::DeleteLabel;
    static constexpr CommonChangeKind BranchMerge = CommonChangeKind::Branch | CommonChangeKind::Merge;

    // Setting keys this engine owns.
    static constexpr std::string_view SkipMarkerSettingKey = "SkipChangeMarker";
    // Between the label prefix and the label.
    static constexpr std::string_view LabelPrefixSeparator = "_";
    // The longest label name TFS takes, in UTF-16 code units.
    static constexpr std::size_t MaxLabelLength = 63;

    ~CommonAnalysisEngineBase() override;

    const std::shared_ptr<SessionMessageLog>& MessageLog() const { return m_messageLog; }
    void SetMessageLog(std::shared_ptr<SessionMessageLog> log) { m_messageLog = std::move(log); }
    const std::string& UserMappingFile() const { return m_userMappingFile; }
    void SetUserMappingFile(std::string file) { m_userMappingFile = std::move(file); }
    const std::string& LabelUserMapping() const { return m_labelUserMapping; }

    toolkit::VersionControlSession* Session() const { return m_session; }
    toolkit::ChangeGroupingMananger* Manager() const { return m_manager; }

    // How a changeset becomes change groups; every converter makes one group per changeset.
    virtual toolkit::ChangeGroupingMethod GroupingMethod() const {
        return toolkit::ChangeGroupingMethod::OneGroupPerChangeset;
    }
    // Whether a handler's failure is survived (true: the next item goes on). Base: traced, false.
    virtual bool HandleMigrationException(const toolkit::MigrationException& failure);
    // Cleans the group's actions for TFS: server paths repaired and measured, label names
    // cleaned, renames onto their own path and actions on a team-project folder itself dropped.
    virtual void ValidateActions(toolkit::ChangeGrouping& group);
    // The source system's display name, for traces.
    virtual std::string ProductName() const = 0;

protected:
    // Reads the settings and loads the user-mapping file into its store; a null session or
    // manager raises std::invalid_argument, an invalid label pattern or a broken user-mapping
    // file a MigrationException naming the setting or the file.
    CommonAnalysisEngineBase(toolkit::VersionControlSession* session,
                             toolkit::ChangeGroupingMananger* manager);

    void InitializeCommentModifier(const std::string& defaultText);
    const std::string& CommentModifier() const { return m_commentModifier; }
    void SetCommentModifier(std::string modifier) { m_commentModifier = std::move(modifier); }

    // The store of the session's user-mapping file.
    const std::shared_ptr<UserMappingStore>& UserMappings() const { return m_userMappings; }
    void SetUserMappings(std::shared_ptr<UserMappingStore> store) { m_userMappings = std::move(store); }

    std::string TranslateLabelName(const std::string& label);
    std::string ValidateLabelName(const std::string& label);
    bool PassesNameFilter(std::string_view name) const;
    bool HasSkipMarker(std::string_view comment, std::string_view changeId) const;
    bool ExistsInConversionHistory(const std::string& sessionId, toolkit::MigrationDirection direction,
                                   const std::string& sourceChangeId) const;
    // Whether the session holds a saved change group of that name (pending, done or any other
    // status after promotion): a resumed analysis must not make it again.
    bool ChangeGroupExists(const std::string& sessionId, toolkit::MigrationDirection direction,
                           const std::string& name) const;

    CommonVersionControlSession* CommonSession() const;
    bool DropLongPaths() const { return m_dropLongPaths; }
    bool LabelsTranslated() const { return m_labelsTranslated; }
    void SetLabelsTranslated() { m_labelsTranslated = true; }
    const std::string& LabelPrefix() const { return m_labelPrefix; }
    const std::string& SkipMarker() const { return m_skipMarker; }
    const std::vector<std::pair<std::string, std::string>>& RenamePairs() const { return m_renamePairs; }

    // The local path the target workspace's working folders give a server path ("" when they
    // map none, or without a TFS target).
    virtual std::string WorkspaceLocalPath(const std::string& serverPath) const;

    // An entry of the session's message log (traced when the log is not set).
    void LogMessage(SessionMessageLog::MessageType type, std::string_view context,
                    std::string_view message) const;
    // A warning for the message log, the console and the trace.
    void Warn(std::string_view context, std::string_view message) const;

private:
    toolkit::VersionControlSession* m_session;
    toolkit::ChangeGroupingMananger* m_manager;
    std::shared_ptr<SessionMessageLog> m_messageLog;
    std::shared_ptr<UserMappingStore> m_userMappings;
    std::vector<std::shared_ptr<detail::CompiledPattern>> m_includePatterns;
    std::vector<std::shared_ptr<detail::CompiledPattern>> m_excludePatterns;
    std::string m_labelPrefix;
    std::vector<std::pair<std::string, std::string>> m_renamePairs;
    std::string m_skipMarker;
    bool m_dropLongPaths = false;
    std::string m_userMappingFile;
    std::string m_labelUserMapping;
    std::string m_commentModifier;
    bool m_labelsTranslated = false;
    // Server paths ValidateActions found clean before.
    std::unique_ptr<detail::CleanServerPaths> m_cleanPaths;
};

} // namespace vantrel::framework
