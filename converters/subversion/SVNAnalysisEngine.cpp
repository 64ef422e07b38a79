/*
 * Walks the Subversion log from the revision after the stored mark to the end mark and turns each
 * relevant revision into change groups. The constructor loads marks, settings and tag folders, and
 * Run then checks the server, opens the repository and takes the revisions one by one.
 * AnalyseRevision builds a changeset for the revision and more for its tags, and hands them to
 * Process. The current mark moves with every revision, also a skipped one, so a later run goes on
 * behind it. The manager holds a plain pointer to that mark, which the destructor takes back.
 */
#include "converters/subversion/SVNAnalysisEngine.h"

#include "converters/subversion/ResourceStrings.h"
#include "converters/subversion/SVNMappingHelper.h"
#include "converters/subversion/SVNProvider.h"
#include "converters/subversion/SVNVersionControlSession.h"
#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

namespace vantrel::converters::subversion {

using framework::CommonChangeKind;
using toolkit::MigrationException;
using toolkit::TraceManager;

// Comparing by segment keeps a folder together with what lies below it: "/a/b" sorts before
// "/a-b", while a plain character comparison puts "/a-b" first.
bool SegmentLess::operator()(std::string_view a, std::string_view b) const {
    return core::ComparePathsBySegment(a, b, '/', false) < 0;
}

namespace {

// The whole text must be a number that fits an int: "12a" stops at the "a" and is refused, as are
// an empty text and an overflowing value. LoadMarks therefore handles an empty variable itself.
int ParseVariable(const std::string& text, const std::string& name) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw MigrationException("The session variable " + name + " holds '" + text +
                                 "', which is not a revision number.");
    }
    return value;
}

// Tenths are cut off, not rounded: 1290 ms gives "1.2 s".
std::string Seconds(std::chrono::steady_clock::duration duration) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

} // namespace

// The provider member is a reference and must be bound in the initialiser list, so the lambda does
// the null check there and throws before anything else is set up.
SVNAnalysisEngine::SVNAnalysisEngine(SVNVersionControlSession& session,
                                     toolkit::ChangeGroupingMananger& manager)
    : CommonAnalysisEngine(&session, &manager), m_svnSession(session), m_provider([&]() -> SVNProvider& {
          SVNProvider* provider = session.Provider();
          if (!provider) {
              throw MigrationException("The session " + session.Id() + " has no Subversion source endpoint.");
          }
          return *provider;
      }()) {
    // Must come before SetLastHighWaterMark, which is given the mark created here.
    LoadMarks();
    m_algorithms = std::make_shared<SVNAnalysisAlgorithms>(&session);
    manager.SetLastHighWaterMark(m_currentMark.get());

    const auto& settings = session.Settings();
    m_skipAnalysis = settings.GetBool("SkipAnalysis", false);
    m_optimizeFolderScan = settings.GetBool("OptimizeFolderScan", true);
    m_includeTagPathInLabelName = settings.GetBool("IncludeTagPathInLabelName", false);
    // A page or run of no revisions would never end.
    m_prefetchSize = std::max(1, settings.GetInt("PrefetchChangesetCacheSize", DefaultCacheSize));
    m_convertedCacheSize = std::max(1, settings.GetInt("ConvertedChangesetCacheSize", DefaultCacheSize));
    m_ignoreKeywordSubstitution = settings.GetBool("IgnoreKeywordSubstitution", false);
    m_externalsHandler = settings.GetValue("ExternalsHandler", DefaultExternalsHandler);
    m_skipRootCheck = settings.GetBool(SkipRootCheckSettingKey, false);
    LoadTagFolders();
    InitializeCommentModifier(ResourceStrings::DefaultMigrationCommentModifier());
}

SVNAnalysisEngine::~SVNAnalysisEngine() {
    m_readAhead.reset();
    // The manager's pointer would outlive the mark. It is cleared only when it still points at
    // this engine's mark, so one set by somebody else stays.
    if (Manager() && Manager()->LastHighWaterMark() == m_currentMark.get()) {
        Manager()->SetLastHighWaterMark(nullptr);
    }
}

void SVNAnalysisEngine::LoadMarks() {
    const auto& settings = Session()->Settings();
    m_startingChangeset = settings.GetInt("StartingChangeset", 0);
    m_endingChangeset = settings.GetInt("EndingChangeset", 0);
    const std::string stored = Session()->Variables().GetSessionVariable(StartVariableName);
    // With StartingChangeset 100, a variable of 150 gives a start of 150, and one of 40 gives 99.
    // When both are 0, the comparison with >= keeps the start at 0 instead of -1.
    const int variable = stored.empty() ? 0 : ParseVariable(stored, StartVariableName);
    // The mark holds the last analysed revision: a start of 100 analyses from 100 on.
    const int start = variable >= m_startingChangeset ? variable : m_startingChangeset - 1;
    m_currentMark = std::make_unique<toolkit::HighWaterMark<int>>(*Session(), CurrentMarkName, start);
    // The mark is only ever raised here, so one that is already past the start keeps its place and
    // finished revisions are not analysed again.
    if (m_currentMark->Value() < start) {
        m_currentMark->Update(start);
    }
    // An end of 0 means up to the head revision.
    m_endMark = std::make_unique<toolkit::HighWaterMark<int>>(*Session(), EndMarkName, m_endingChangeset);
}

void SVNAnalysisEngine::LoadTagFolders() {
    for (const std::string& part : core::Split(Session()->Settings().GetValue("TagFolders"), ';')) {
        const std::string folder = core::Trim(part);
        if (folder.empty()) {
            continue;
        }
        m_tagFolders.push_back(folder);
        // The lookup includes cloaked mappings. If nothing covers the folder, a root mapping is
        // inserted and the lookup repeated, so that the cloak below has a target to build on.
        auto mapping = m_svnSession.GetMappingForPath(folder, true);
        if (!mapping) {
            m_svnSession.InsertRootMapping();
            mapping = m_svnSession.GetMappingForPath(folder, true);
        }
        // A folder that is itself the source of a mapping keeps that mapping. Otherwise, with "/"
        // mapped to "$/Proj", the folder "/tags" leaves "tags" and is cloaked at "$/Proj/tags".
        if (mapping && mapping->Source != folder) {
            // Tag folders never migrate as files: their changes become labels.
            std::string below = folder.substr(std::min(folder.size(), mapping->Source.size()));
            while (!below.empty() && below.front() == '/') {
                below.erase(0, 1);
            }
            std::string target = mapping->Target;
            if (!target.empty() && target.back() != '/' && !below.empty()) {
                target += '/';
            }
            toolkit::VersionControlMapping cloak;
            cloak.Source = folder;
            cloak.Target = target + below;
            cloak.Cloak = true;
            m_svnSession.Mappings().push_back(cloak);
        }
    }
}

// With the tag folder "/tags", the path "/tags/v1/src/a.c" gives the tag "v1" and the rest
// "/src/a.c". With IncludeTagPathInLabelName the tag is "v1-src-a.c" and the rest is empty. The
// tag folder itself returns true with an empty name, so a caller must look at the name too.
bool SVNAnalysisEngine::SplitBranchPath(std::string_view path, std::string& tagName,
                                        std::string& rest) const {
    const std::string* best = nullptr;
    // The longest matching folder wins, so "/tags/old" is preferred to "/tags" whatever their
    // order in the setting.
    for (const std::string& folder : m_tagFolders) {
        if (m_matcher.IsAtOrBelow(path, folder) && (!best || folder.size() > best->size())) {
            best = &folder;
        }
    }
    tagName.clear();
    rest.clear();
    if (!best) {
        return false;
    }
    const std::string_view below = path.substr(std::min(path.size(), best->size()));
    std::vector<std::string> parts;
    for (const std::string& part : core::Split(std::string(below), '/')) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    if (parts.empty()) {
        return true;
    }
    std::size_t used = 1;
    tagName = parts.front();
    if (m_includeTagPathInLabelName && parts.size() > 1) {
        tagName = core::Join(parts, "-");
        used = parts.size();
    }
    for (std::size_t i = used; i < parts.size(); ++i) {
        rest += "/" + parts[i];
    }
    return true;
}

bool SVNAnalysisEngine::IsMapped(std::string_view path) const {
    return !path.empty() && SVNMappingHelper::FindMapping(path, Session()).has_value();
}

// Also true below the tag folders that LoadTagFolders cloaked, which is how their changes can
// still be noticed.
bool SVNAnalysisEngine::IsMappedIncludingCloaked(std::string_view path) const {
    return !path.empty() && m_svnSession.GetMappingForPath(path, true).has_value();
}

void SVNAnalysisEngine::Run() {
    const auto started = std::chrono::steady_clock::now();
    // Returns before the server is contacted or the mark is moved.
    if (m_skipAnalysis) {
        const std::string line = "SkipAnalysis is set: the Subversion history is not analysed.";
        m_svnSession.WriteConsole(line);
        TraceManager::TraceInformation(line);
        return;
    }
    // An end of 0 is open, so only an end that is set can lie below the start.
    if (m_endingChangeset != 0 && m_startingChangeset > m_endingChangeset) {
        throw MigrationException("The setting StartingChangeset (" + std::to_string(m_startingChangeset) +
                                 ") is above EndingChangeset (" + std::to_string(m_endingChangeset) +
                                 "): no revision lies between them.");
    }
    // Continues from the stored mark, which may have moved since the constructor read it.
    m_currentMark->Reload();
    if (m_currentMark->Value() != 0) {
        TraceManager::TraceInformation("Subversion analysis resumes after revision " +
                                       std::to_string(m_currentMark->Value()));
    }
    std::string root;
    // The check comes first in the condition, so it runs even when the setting allows a server
    // below the root; the setting only holds back the exception.
    if (!m_provider.CheckServerIsRepositoryRoot(root) && !m_skipRootCheck) {
        throw MigrationException(
            "The Subversion server " + m_provider.Server() + " is not the root of its repository, which is " +
            root + ". Set Server to the root, or set " + SkipRootCheckSettingKey + " to analyse below it.");
    }
    m_provider.OpenRepository();
    for (const std::string& folder : m_tagFolders) {
        // A tag folder made later still counts; a mistyped one is worth a line in the trace.
        std::vector<ListEntry> entries;
        // A failed listing counts as a missing folder and does not stop the analysis. The abort
        // has its own handler before the general one, so that a stop is not swallowed.
        try {
            SvnGetList(folder, -1, svn::Depth::Empty, entries);
        } catch (const toolkit::MigrationAbortedException&) {
            throw;
        } catch (const std::exception&) {
            entries.clear();
        }
        if (entries.empty()) {
            TraceManager::TraceInformation("The tag folder " + folder +
                                           " does not exist at the head revision; it is kept.");
        }
    }
    // The mark holds the last revision done, so a mark of 99 asks for 100 onwards.
    CollectRevisions(m_currentMark->Value() + 1, m_endMark->Value());

    while (auto entry = NextLogEntry()) {
        Session()->ThrowIfAborted();
        const int revision = static_cast<int>(entry->Revision);
        TraceManager::TraceInformation("Subversion analysis of revision " + std::to_string(revision));
        // A revision with a skip marker has no groups to commit, so the mark moves on its own. Its
        // keyword changes are still noted.
        if (HasSkipMarker(entry->Message, std::to_string(revision))) {
            m_currentMark->Update(revision);
            NoteKeywordChanges(*entry);
            continue;
        }
        const auto processing = std::chrono::steady_clock::now();
        // The revision's groups, the mark and their promotion commit together.
        m_analysing = &*entry;
        framework::AnalyseThenPromote(*Manager(), [&] {
            // A revision that touches nothing mapped still moves the mark; otherwise the next run
            // would read it again.
            if (IsRelevant(*entry)) {
                AnalyseRevision(*entry);
            } else {
                TraceManager::TraceInformation("Revision " + std::to_string(revision) +
                                               " changes nothing mapped.");
            }
            m_currentMark->Update(revision);
        });
        // The pointer leads into entry, which is gone after this turn of the loop.
        m_analysing = nullptr;
        NoteKeywordChanges(*entry);
        PruneItemTypes();
        m_statistics.ProcessTime += std::chrono::steady_clock::now() - processing;
    }
    if (UserMappings()) {
        UserMappings()->SaveUserMappings();
    }
    TraceStatistics(started);
}

void SVNAnalysisEngine::AnalyseRevision(const svn::LogEntry& entry) {
    // The parent logs serve one revision only and start empty for the next.
    m_parentLogs.clear();
    try {
        std::vector<ChangesetPtr> tags;
        const ChangesetPtr changeset = BuildChangesets(entry, tags);
        // Tag changesets are processed before the revision's own, and the second argument tells
        // Process whether there were tags.
        for (const ChangesetPtr& tag : tags) {
            Process(tag, false);
        }
        const int count = Process(changeset, !tags.empty());
        TraceManager::TraceInformation("Revision " + std::to_string(entry.Revision) + " gave " +
                                       std::to_string(count) + " actions.");
    } catch (const toolkit::MigrationAbortedException&) {
        // A stop is not a failure of the revision, so it passes without a dump.
        throw;
    } catch (const std::exception&) {
        DumpRevision(entry);
        throw;
    }
}

// Runs while the caller is handling another exception. Its own failures are caught and traced, so
// they cannot replace the one the caller throws on.
void SVNAnalysisEngine::DumpRevision(const svn::LogEntry& entry) const {
    try {
        std::ostringstream out;
        out << "Revision " << entry.Revision << " failed; it has " << entry.ChangedPaths.size()
            << " changed paths.";
        if (entry.ChangedPaths.empty()) {
            out << "\n  (no changed paths)";
        }
        std::map<char, int> counts;
        for (const auto& change : entry.ChangedPaths) {
            ++counts[static_cast<char>(change.Action)];
            out << "\n  " << static_cast<char>(change.Action) << " "
                << (change.Path.empty() ? std::string("(no path)") : change.Path) << " from "
                << (change.CopyFromPath.empty() ? std::string("(no copy source)") : change.CopyFromPath)
                << "@" << change.CopyFromRevision;
        }
        for (const auto& [action, count] : counts) {
            out << "\n  " << action << ": " << count;
        }
        TraceManager::TraceInformation(out.str());
    } catch (const std::exception& failure) {
        TraceManager::TraceError(std::string("The revision dump failed: ") + failure.what());
    }
}

void SVNAnalysisEngine::TraceStatistics(std::chrono::steady_clock::time_point started) const {
    std::ostringstream out;
    out << "Subversion analysis: " << m_setCount << " revisions";
    // With no revisions there is no first and last to show, so the requested range is given
    // instead.
    if (m_setCount == 0) {
        out << " (asked for " << m_firstRequested << " to "
            << (m_endMark->Value() == 0 ? std::string("the head") : std::to_string(m_endMark->Value()))
            << ")";
    } else {
        out << " (" << m_setFirst << " to " << m_setLast << ")";
    }
    const Statistics& s = m_statistics;
    out << "; item-type cache hits " << s.TypeCacheHits << "; log " << s.LogCalls << " calls "
        << Seconds(s.LogTime) << "; list " << s.ListCalls << " calls " << Seconds(s.ListTime) << "; info "
        << s.InfoCalls << " calls " << Seconds(s.InfoTime) << "; diff summary " << s.DiffCalls << " calls "
        << Seconds(s.DiffTime) << "; properties " << s.PropertyCalls << " calls " << Seconds(s.PropertyTime)
        << "; changesets built " << s.ChangesetsBuilt << " in " << Seconds(s.BuildTime)
        << "; converted-changeset hits " << s.ConvertedHits << ", misses " << s.ConvertedMisses << "; total "
        << Seconds(std::chrono::steady_clock::now() - started) << ", fetching " << Seconds(s.FetchTime)
        << ", processing " << Seconds(s.ProcessTime);
    TraceManager::TraceInformation(out.str());
}

// Revision 42 gives "SVN:r42" and the tag "v1" gives "SVN:Tv1". The letter keeps a tag named "r42"
// apart, as "SVN:Tr42".
std::string SVNAnalysisEngine::GetChangesetIdentifier(SVNChangeset& changeset) {
    return changeset.IsTag() ? "SVN:T" + changeset.TagName() : "SVN:r" + std::to_string(changeset.Revision());
}

// The base class registers the common kinds, and the externals kinds are added to them. The
// handlers share ownership of the algorithms object, so it lives as long as they do.
void SVNAnalysisEngine::BuildChangeHandlers() {
    CommonAnalysisEngine::BuildChangeHandlers();
    const auto algorithms = m_algorithms;
    AddChangeHandler(ExternalsAdded, [algorithms](const ItemPtr& item, const GroupPtr& group) {
        algorithms->AddExternalsFile(item, group);
    });
    AddChangeHandler(ExternalsChanged, [algorithms](const ItemPtr& item, const GroupPtr& group) {
        algorithms->EditExternalsFile(item, group);
    });
    AddChangeHandler(ExternalsDeleted, [algorithms](const ItemPtr& item, const GroupPtr& group) {
        algorithms->DeleteExternalsFile(item, group);
    });
}

// The group starts in the Analysis status; Run wraps this work in AnalyseThenPromote, which does
// the promotion. The date is converted to UTC, as the group expects.
SVNAnalysisEngine::GroupPtr SVNAnalysisEngine::CreateChangeGrouping(SVNChangeset& changeset) {
    auto group = Manager()->Create(changeset.ChangeGroupName());
    group->SetOwner(changeset.Author());
    group->SetComment(changeset.Comment());
    group->SetChangeTimeUtc(changeset.Date().ToUtc());
    group->SetStatus(toolkit::ChangeStatus::Analysis);
    group->SetSessionId(Session()->Id());
    return group;
}

// Cloaked mappings are included, so a change in a tag folder finds its cloak instead of no
// mapping.
std::optional<toolkit::VersionControlMapping>
SVNAnalysisEngine::FindChangeMapping(const SVNHistoryItem& item) {
    return m_svnSession.GetMappingForPath(item.Name(), true);
}

} // namespace vantrel::converters::subversion
