#include "framework/CommonMigrationEngine.h"

#include "framework/CommonProvider.h"
#include "platform/core/ServerPath.h"
#include "platform/core/UserPrompt.h"
#include "platform/tfs/Exceptions.h"
#include "platform/toolkit/ChangeGrouping.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"

#include <set>
#include <sstream>

namespace vantrel::framework {

using toolkit::MigrationException;
using toolkit::SqlParameter;
using toolkit::TraceManager;
namespace S = toolkit::Statements;

namespace {

std::string Minutes(std::int64_t nanoseconds) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(2);
    text << static_cast<double>(nanoseconds) / 60e9;
    return text.str();
}

} // namespace

CommonMigrationEngine::PendingWork CommonMigrationEngine::ReportPendingWork() {
    PendingWork work;
    try {
        const std::string sessionId = Manager().SessionId();
        auto database = Database();
        const auto statuses =
            database->ExecuteReader(S::GroupStatusCounts, {SqlParameter::Text("SessionId", sessionId)});
        std::ostringstream report;
        if (!statuses.Rows.empty()) {
            report << "Change groups of session '" << sessionId << "':\n";
            std::int64_t total = 0;
            for (const auto& row : statuses.Rows) {
                const auto count = row.Int64(1);
                total += count;
                report << "  " << count << " "
                       << toolkit::ChangeStatusName(static_cast<toolkit::ChangeStatus>(row.Int(0))) << "\n";
            }
            report << "  " << total << " in all\n";
            const auto actions =
                database->ExecuteReader(S::PendingActionCounts, {SqlParameter::Text("SessionId", sessionId)});
            std::int64_t pending = 0;
            for (const auto& row : actions.Rows) {
                const int action = row.Int(0);
                const auto count = row.Int64(1);
                work.ActionCounts[action] = count;
                pending += count;
                report << "  " << count << " "
                       << toolkit::ChangeActionName(static_cast<toolkit::ChangeAction>(action))
                       << " actions pending\n";
            }
            report << "  " << pending << " actions pending in all";
        } else {
            report << "There is nothing for session '" << sessionId << "' in the migration database.";
        }
        work.Report = report.str();
        TraceManager::TraceInformation(work.Report);
        Session().OnSessionMessage(work.Report);
        work.NothingToMigrate = work.ActionCounts.empty();
        work.OnlyLabels = work.ActionCounts.size() == 1 &&
                          work.ActionCounts.begin()->first == static_cast<int>(toolkit::ChangeAction::Label);
    } catch (const MigrationException&) {
        throw;
    } catch (const std::exception& failure) {
        TraceManager::TraceError(std::string("The pending-work report failed: ") + failure.what());
    }
    return work;
}

void CommonMigrationEngine::CheckFirstGroupTarget(toolkit::ChangeGrouping& group) {
    const auto first = Database()->ExecuteScalar(S::FirstChangeGroupId,
                                                 {SqlParameter::Text("SessionId", Manager().SessionId())});
    if (!first || std::holds_alternative<std::monostate>(*first) ||
        toolkit::SqlRow(nullptr, {*first}).Int64(0) != group.ChangeGroupId()) {
        return;
    }
    auto& server = TargetServer();
    auto& prompt = *core::UserPrompt::Current();
    const auto& mappings = Session().Mappings();

    for (const auto& mapping : mappings) {
        if (mapping.Cloak) {
            continue;
        }
        std::set<std::string, core::ServerPathLess> emptyLabels;
        try {
            auto labels = server.QueryLabels("*", mapping.Target, "", false, mapping.Target);
            if (labels.empty() && server.WebServiceLevel() < 2) {
                labels = server.QueryLabels("*", mapping.Target, "", false);
            }
            for (const auto& label : labels) {
                const std::string key = label.Name + "@" + label.Scope;
                if (emptyLabels.count(key) != 0) {
                    continue;
                }
                const auto full = server.QueryLabels(label.Name, label.Scope, "", true);
                bool carries = false;
                bool anyItem = false;
                for (const auto& withItems : full) {
                    for (const auto& item : withItems.Items) {
                        anyItem = true;
                        // Bounded by the separator: $/P/AB is not under $/P/A.
                        carries = carries || core::IsServerPathAtOrBelow(item.ServerItem, mapping.Target);
                    }
                }
                if (!anyItem) {
                    emptyLabels.insert(key);
                    continue;
                }
                if (carries) {
                    const std::string text = "The target " + mapping.Target +
                                             " already carries labels (for example '" + label.Name +
                                             "'). Migrate into it anyway?";
                    if (prompt.AskOkCancel(Session().Id(), text) != core::PromptAnswer::Ok) {
                        throw MigrationException("The migration of session '" + Session().Id() +
                                                 "' was cancelled: the target " + mapping.Target +
                                                 " already carries labels.");
                    }
                    break;
                }
            }
        } catch (const MigrationException&) {
            throw;
        } catch (const std::exception& failure) {
            TraceManager::TraceVerbose("label check of " + mapping.Target + " ended: " + failure.what());
        }
    }

    for (const auto& mapping : mappings) {
        if (mapping.Cloak) {
            continue;
        }
        for (const auto& item :
             server.GetItems(mapping.Target, tfs::VersionSpec::Latest(), tfs::RecursionType::OneLevel)) {
            if (core::ServerPathEquals(item.ServerItem, mapping.Target)) {
                continue;
            }
            bool explained = false;
            for (const auto& other : mappings) {
                explained = explained || core::ServerPathEquals(other.Target, item.ServerItem);
            }
            if (explained) {
                continue;
            }
            const std::string text = "The target " + mapping.Target + " is not empty: it holds " +
                                     item.ServerItem + ". Migrate into it anyway?";
            if (prompt.AskOkCancel(Session().Id(), text) != core::PromptAnswer::Ok) {
                throw MigrationException("The migration of session '" + Session().Id() +
                                         "' was cancelled: the target " + mapping.Target + " is not empty (" +
                                         item.ServerItem + ").");
            }
            break;
        }
    }
}

void CommonMigrationEngine::ReportPerformance() {
    const auto& t = *m_timing;
    std::ostringstream text;
    text << "Performance of session '" << Session().Id() << "' (minutes):\n";
    text << "  change groups " << Minutes(t.ChangeGroups) << "\n";
    if (auto* provider = dynamic_cast<CommonProvider*>(Session().Source())) {
        text << "  download " << Minutes(provider->DownloadDuration().count()) << ", copy "
             << Minutes(provider->CopyDuration().count()) << "\n";
    }
    text << "  flush without TFS " << Minutes(t.Flush - t.FlushTfs) << "\n";
    text << "  TFS " << Minutes(t.Tfs) << "\n";
    for (std::size_t i = 0; i < t.ByOperation.size(); ++i) {
        if (t.ByOperation[i] > 0) {
            text << "    " << tfs::ToString(static_cast<tfs::OperationType>(i)) << " "
                 << Minutes(t.ByOperation[i]) << "\n";
        }
    }
    text << "    pending-changes query " << Minutes(t.PendingChangesQuery) << "\n";
    text << "  conversion history " << Minutes(t.History) << "\n";
    text << "  marking groups processed " << Minutes(t.MarkProcessed);
    Session().OnSessionMessage(text.str());
    ConsoleLine(text.str());
}

} // namespace vantrel::framework
