/*
 * Analyses the source's history changeset by changeset, turning what touches the mappings into
 * groups of migration actions, and reads the labels afterwards. The constructor reads the
 * settings, loads the marks and creates the change handlers; Run then scans from the current mark
 * to the end mark. The mark moves forward with each changeset handled, so a later run resumes
 * behind the last one. Merges are merely collected by the handlers while a group is built, and
 * ValidateActions has them resolved before the group's actions are ordered and checked.
 */
#include "converters/tfs/TFSAnalysisEngine.h"

#include "converters/tfs/ResourceStrings.h"
#include "converters/tfs/TFSLabelReader.h"
#include "converters/tfs/TFSMappingHelper.h"
#include "converters/tfs/TFSSourceAnalysisAlgorithms.h"
#include "converters/tfs/TFSVersionControlSession.h"
#include "framework/UserMappingStore.h"
#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>
#include <charconv>

namespace vantrel::converters::tfs {

namespace {

using framework::CommonChangeKind;
using vantrel::tfs::ChangeType;

// Accepts the text only if all of it is one number that fits an int: "1200" gives 1200, while
// "1200x", " 1200", an empty text or an overflowing number throws. Stopping is deliberate, since
// falling back to 0 would start the analysis from the wrong place.
int ParseVariable(const std::string& text, const std::string& name) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw toolkit::MigrationException("The session variable " + name + " holds '" + text +
                                          "', which is not a changeset number.");
    }
    return value;
}

} // namespace

TFSAnalysisEngine::TFSAnalysisEngine(TFSVersionControlSession& session,
                                     toolkit::ChangeGroupingMananger& manager)
    : CommonAnalysisEngine(&session, &manager), m_tfsSession(session),
      m_cache(session.Settings().GetInt("ChangesetCacheSize", 5000), ChangesetCacheChanges) {
    auto& collection = session.SourceCollection();
    session.WriteConsole("Source TFS server: " + collection.Uri());
    m_server = &collection.GetVersionControlServer();

    const auto& settings = session.Settings();
    m_slotMode = settings.GetBool("UseSlotmodeMappings", false);
    // A negative setting becomes 0 here, whereas the changeset page size below is held between 1
    // and 1048576.
    m_historyPageSize = std::max(0, settings.GetInt(HistoryPageSizeSettingKey, HistoryPageSize));
    m_changesetPageSize =
        std::clamp(settings.GetInt(ChangesetPageSizeSettingKey, ChangesetPageSize), 1, 1 << 20);
    m_verbose = core::EqualsIgnoreCase(settings.GetValue("LoggingMode"), "Verbose");
    // Has to run before the manager is given m_currentMark, which is created there.
    LoadMarks();

    // Version 1 collections carry a marker in their address.
    const std::string uri = collection.Uri();
    const std::string stripped =
        core::ReplaceAll(uri, vantrel::tfs::TfsTeamProjectCollection::ServerVersionMarker, "");
    m_serverVersion = uri.size() - stripped.size() > 3 ? toolkit::TFSServerVersion::Version1
                                                       : toolkit::TFSServerVersion::Version0;
    m_algorithms = std::make_shared<TFSAnalysisAlgorithms>(session, m_serverVersion);
    m_algorithms->ToolkitAlgorithms().SetSourceServer(m_server);
    // The manager receives a plain pointer while the engine keeps ownership, hence the cleanup in
    // the destructor.
    manager.SetLastHighWaterMark(m_currentMark.get());
    InitializeCommentModifier(ResourceStrings::DefaultMigrationCommentModifier);
}

// Takes the mark back before it is destroyed, so the manager is not left with a dangling pointer.
// The comparison leaves alone a mark that was set by someone else in the meantime.
TFSAnalysisEngine::~TFSAnalysisEngine() {
    if (Manager() && Manager()->LastHighWaterMark() == m_currentMark.get()) {
        Manager()->SetLastHighWaterMark(nullptr);
    }
}

// Builds the four marks from the settings and the stored session variable. A malformed variable
// throws, which also ends the engine's construction.
void TFSAnalysisEngine::LoadMarks() {
    const auto& settings = Session()->Settings();
    m_startingChangeset = settings.GetInt("StartingChangeset", 0);
    const int labelLow = settings.GetInt(LabelRangeStartSettingKey, 0);
    const int end = settings.GetInt("EndingChangeset", 0);

    const std::string stored = Session()->Variables().GetSessionVariable(StartVariableName);
    const int variable = stored.empty() ? 0 : ParseVariable(stored, StartVariableName);
    // The mark holds the last analysed number, so a start setting of 100 analyses from 100 on.
    const int start = variable >= m_startingChangeset ? variable : m_startingChangeset - 1;

    m_currentMark = std::make_unique<toolkit::HighWaterMark<int>>(*Session(), CurrentMarkName, start);
    // The mark is moved forward only. If it already holds 300, a start of 250 leaves it there, so
    // lowering the setting does not repeat changesets already analysed.
    if (m_currentMark->Value() < start) {
        m_currentMark->Update(start);
    }
    m_endMark = std::make_unique<toolkit::HighWaterMark<int>>(*Session(), EndMarkName, end);
    m_labelLowMark = std::make_unique<toolkit::HighWaterMark<int>>(*Session(), LabelLowMarkName, labelLow);
    m_labelHighMark = std::make_unique<toolkit::HighWaterMark<int>>(*Session(), LabelHighMarkName, end);
}

void TFSAnalysisEngine::Verbose(const std::string& text) const {
    if (m_verbose) {
        toolkit::TraceManager::TraceVerbose(text);
    }
}

// Handles one changeset at a time until NextChangeset returns nothing. With SkipAnalysis set it
// returns at once, so labels are not read and user mappings are not saved either.
void TFSAnalysisEngine::Run() {
    if (Session()->Settings().GetBool("SkipAnalysis", false)) {
        const std::string line = "SkipAnalysis is set: the TFS history is not analysed.";
        m_tfsSession.WriteConsole(line);
        toolkit::TraceManager::TraceInformation(line);
        return;
    }
    // The value is read again because it may have changed in the store since the constructor
    // loaded it.
    m_currentMark->Reload();
    if (m_currentMark->Value() != 0) {
        toolkit::TraceManager::TraceInformation("TFS analysis resumes after changeset " +
                                                std::to_string(m_currentMark->Value()));
    }
    ScanHistory(m_currentMark->Value(), m_endMark->Value());

    while (auto changeset = NextChangeset()) {
        Session()->ThrowIfAborted();
        const int id = changeset->ChangesetId;
        toolkit::TraceManager::TraceInformation("TFS analysis of changeset " + std::to_string(id));
        // A changeset marked to be skipped still advances the mark, otherwise the next run would
        // meet it again.
        if (HasSkipMarker(changeset->Comment, std::to_string(id))) {
            m_currentMark->Update(id);
            continue;
        }
        const bool paged = id == m_pagedChangeset;
        // For a paged changeset the answer is not worked out here: mapped starts as false and
        // BuildChangesetInPages sets it through its argument while it reads the pages.
        bool mapped = !paged && std::any_of(changeset->Changes.begin(), changeset->Changes.end(),
                                            [&](const vantrel::tfs::Change& change) {
                                                return TouchesMappings(change);
                                            });
        // The changeset's groups, the mark and their promotion commit together.
        framework::AnalyseThenPromote(*Manager(), [&] {
            // This must come before the test of mapped below, which for a paged changeset is
            // settled only by this call.
            const auto built = paged    ? BuildChangesetInPages(*changeset, mapped)
                               : mapped ? BuildChangeset(changeset)
                                        : nullptr;
            if (mapped) {
                const int count = Process(built);
                toolkit::TraceManager::TraceInformation("Changeset " + std::to_string(id) + " gave " +
                                                        std::to_string(count) + " actions");
            } else {
                toolkit::TraceManager::TraceInformation("Changeset " + std::to_string(id) +
                                                        " changes nothing mapped");
            }
            // Reached for unmapped changesets too, so that they are not examined again on
            // resuming.
            m_currentMark->Update(id);
        });
    }
    ReadLabels();
    if (UserMappings()) {
        UserMappings()->SaveUserMappings();
    }
}

// A rename is tested at both ends: a file moved from a mapped folder to an unmapped one has an
// unmapped path now, but its rename parent is mapped, so the changeset still counts. Other kinds
// of change are judged by their current path alone.
bool TFSAnalysisEngine::TouchesMappings(const vantrel::tfs::Change& change) {
    if (IsChangeMapped(change.Item.ServerItem)) {
        return true;
    }
    if (!vantrel::tfs::HasFlag(change.ChangeType, vantrel::tfs::ChangeType::Rename)) {
        return false;
    }
    const auto parent = m_algorithms->ToolkitAlgorithms().GetRenameParent(change.Item);
    return parent && IsChangeMapped(parent->ServerItem);
}

bool TFSAnalysisEngine::IsChangeMapped(const std::string& path) const {
    return !path.empty() && TFSMappingHelper::FindMapping(path, Session()).has_value();
}

// The prefix keeps kinds apart that share a number: changeset 1234 is "TFS:C1234" as a file
// changeset and "TFS:B1234" as a branch.
std::string TFSAnalysisEngine::GetChangesetIdentifier(TFSChangeset& changeset) {
    switch (changeset.Type()) {
    case framework::CommonChangesetType::File:
        return "TFS:C" + std::to_string(changeset.ChangesetId());
    case framework::CommonChangesetType::Tag:
        return "TFS:L" + changeset.LabelName();
    case framework::CommonChangesetType::Branch:
        return "TFS:B" + std::to_string(changeset.ChangesetId());
    default:
        return changeset.ChangesetIdentifier();
    }
}

// The order matters: FlushMerges adds and replaces actions, so it must run before they are ordered
// and before the base class validates them. Without the flush the group would have no merge
// actions, and its pending merges would run into the next group.
void TFSAnalysisEngine::ValidateActions(toolkit::ChangeGrouping& group) {
    m_algorithms->FlushMerges(group);
    toolkit::TfsAnalysisAlgorithms::OrderActions(group);
    CommonAnalysisEngine::ValidateActions(group);
}

// Sorts a copy of the item list by path. For equal paths a delete comes first, so the old item is
// gone before another change uses its path; otherwise the stable sort keeps the original order.
std::vector<TFSAnalysisEngine::ItemPtr> TFSAnalysisEngine::ReorderChangeset(TFSChangeset& changeset) {
    std::vector<ItemPtr> files = changeset.ReadOnlyFiles();
    std::stable_sort(files.begin(), files.end(), [](const ItemPtr& a, const ItemPtr& b) {
        const int order = core::ComparePathsBySegment(a->Name(), b->Name(), '/', true);
        if (order != 0) {
            return order < 0;
        }
        return a->HasChangeKind(CommonChangeKind::Delete) && !b->HasChangeKind(CommonChangeKind::Delete);
    });
    return files;
}

TFSAnalysisEngine::GroupPtr TFSAnalysisEngine::CreateChangeGrouping(TFSChangeset& changeset) {
    const bool label = changeset.Type() == framework::CommonChangesetType::Tag;
    // A label's group is named by its translated name (Process translated Name): the conversion
    // history records it, and the label reader asks for it to recognise a migrated label.
    auto group =
        Manager()->Create(label ? TFSLabelReader::MigratedLabelKey(changeset.Name(), changeset.LabelScope())
                                : std::to_string(changeset.ChangesetId()));
    group->SetOwner(changeset.Author());
    group->SetComment(changeset.Comment());
    group->SetChangeTimeUtc(changeset.Date().ToUtc());
    group->SetStatus(toolkit::ChangeStatus::Analysis);
    group->SetSessionId(Session()->Id());
    return group;
}

// Finds the mapping an item's change belongs to, or nothing if the change is to be left out. Items
// of a label skip the root test below.
std::optional<toolkit::VersionControlMapping>
TFSAnalysisEngine::FindChangeMapping(const TFSHistoryItem& item) {
    const auto changeset = item.Changeset();
    auto mapping = TFSMappingHelper::FindMapping(item.Name(), Session());
    if (!mapping || (changeset && changeset->Type() == framework::CommonChangesetType::Tag)) {
        return mapping;
    }
    if (core::ServerPathEquals(item.Name(), mapping->Source)) {
        // A mapping root counts only when its parent lies under some mapping, cloaked ones too.
        const std::string parent = vantrel::tfs::VersionControlPath::GetFolderName(item.Name());
        // With $/P/Main mapped and $/P under no mapping, a change to $/P/Main itself gives
        // nothing, while changes to items below it keep their mapping.
        if (!TFSMappingHelper::FindMappingIncludingCloaked(parent, Session())) {
            return std::nullopt;
        }
    }
    return mapping;
}

// Translates bit by bit, so combined kinds survive: an edit with a rename contributes 8 and 256.
// Bits missing from the table are dropped. The numbers must agree with CommonChangeKind, because
// the cast at the end does not check them.
CommonChangeKind TFSAnalysisEngine::TranslateChangeType(ChangeType type) {
    static const std::pair<ChangeType, int> table[] = {
        {ChangeType::Add, 1},      {ChangeType::Branch, 2},    {ChangeType::Delete, 4},
        {ChangeType::Edit, 8},     {ChangeType::Encoding, 16}, {ChangeType::Undelete, 512},
        {ChangeType::Lock, 32},    {ChangeType::Merge, 64},    {ChangeType::None, 128},
        {ChangeType::Rename, 256},
    };
    int kind = 0;
    for (const auto& [bit, value] : table) {
        if (vantrel::tfs::HasFlag(type, bit)) {
            kind |= value;
        }
    }
    return static_cast<CommonChangeKind>(kind);
}

} // namespace vantrel::converters::tfs
