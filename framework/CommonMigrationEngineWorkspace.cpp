#include "framework/CommonMigrationEngine.h"

#include "framework/CommonProvider.h"
#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsUtil.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"

#include <algorithm>

namespace vantrel::framework {

using toolkit::ChangeAction;
using toolkit::MigrationException;
using toolkit::TraceManager;
using toolkit::VersionControlMapping;

namespace {

std::vector<std::string> Segments(const std::string& path) {
    auto segments = core::Split(path, '/');
    while (!segments.empty() && segments.back().empty()) {
        segments.pop_back();
    }
    return segments;
}

// With this many batched items and more, an item below a listed folder is left to the folder.
constexpr std::size_t CollapseThreshold = 100;

} // namespace

std::string CommonMigrationEngine::MappingRoot() const {
    const auto& mappings = Session().Mappings();
    if (mappings.empty()) {
        return {};
    }
    std::vector<std::string> common = Segments(mappings.front().Target);
    for (const auto& mapping : mappings) {
        const auto segments = Segments(mapping.Target);
        std::size_t shared = 0;
        while (shared < common.size() && shared < segments.size() &&
               core::EqualsIgnoreCase(common[shared], segments[shared])) {
            ++shared;
        }
        common.resize(shared);
    }
    return common.empty() ? std::string() : core::Join(common, "/");
}

std::vector<VersionControlMapping>&
CommonMigrationEngine::ReorderFolderMappings(std::vector<VersionControlMapping>& mappings) {
    std::vector<VersionControlMapping> result;
    const std::string root = MappingRoot();
    auto cloaks = [&] {
        std::vector<VersionControlMapping> list;
        for (const auto& mapping : mappings) {
            if (mapping.Cloak) {
                list.push_back({"", mapping.Target, true, mapping.LineEndings});
            }
        }
        return list;
    };
    std::vector<VersionControlMapping> folders;
    if (!root.empty()) {
        if (root == "$") {
            for (const auto& mapping : mappings) {
                const auto segments = Segments(mapping.Target);
                if (segments.size() >= 2 && !mapping.Cloak) {
                    folders.push_back({"", "$/" + segments[1], false, mapping.LineEndings});
                }
            }
        } else {
            folders.push_back({"", root, false, toolkit::LineEndingType::Default});
        }
    } else {
        for (const auto& mapping : mappings) {
            if (!mapping.Cloak) {
                folders.push_back({"", mapping.Target, false, mapping.LineEndings});
            }
        }
    }
    // Working folders: a folder below another one (or a second spelling of it, since server
    // paths ignore case) is left to that one, so every server path has one local file.
    std::sort(folders.begin(), folders.end(),
              [](const auto& a, const auto& b) { return core::ServerPathLess()(a.Target, b.Target); });
    for (const auto& folder : folders) {
        const bool covered = std::any_of(result.begin(), result.end(), [&](const auto& kept) {
            return core::IsServerPathAtOrBelow(folder.Target, kept.Target);
        });
        if (!covered) {
            result.push_back(folder);
        }
    }
    // Cloaks: kept when they hide part of a working folder and no working folder lies at or
    // below them (that mapping would be hidden).
    for (const auto& cloak : cloaks()) {
        const bool inside = std::any_of(result.begin(), result.end(), [&](const auto& kept) {
            return !kept.Cloak && core::IsServerPathAtOrBelow(cloak.Target, kept.Target) &&
                   !core::ServerPathEquals(cloak.Target, kept.Target);
        });
        const bool hides = std::any_of(mappings.begin(), mappings.end(), [&](const auto& m) {
            return !m.Cloak && core::IsServerPathAtOrBelow(m.Target, cloak.Target);
        });
        const bool duplicate = std::any_of(result.begin(), result.end(), [&](const auto& kept) {
            return kept.Cloak && core::ServerPathEquals(kept.Target, cloak.Target);
        });
        if (inside && !hides && !duplicate) {
            result.push_back(cloak);
        }
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const auto& a, const auto& b) { return core::ServerPathLess()(a.Target, b.Target); });

    if (!result.empty()) {
        auto& server = TargetServer();
        const std::string user = server.AuthorizedUser();
        const auto permissions = server.GetEffectivePermissions(user, result.front().Target);
        auto has = [&](const char* permission) {
            return std::find(permissions.begin(), permissions.end(), permission) != permissions.end();
        };
        if (!has(tfs::Permissions::Checkin)) {
            const std::string text =
                "The user " + user + " may not check in to " + result.front().Target + ".";
            if (m_checkPermissions) {
                throw MigrationException(text);
            }
            ConsoleLine(text);
        }
        if (!has(tfs::Permissions::CheckinOther)) {
            ConsoleLine("The user " + user + " may not check in for other users at " + result.front().Target +
                        "; check-ins keep their own owner.");
        }
    }
    mappings = std::move(result);
    return mappings;
}

void CommonMigrationEngine::CleanWorkspace(tfs::Workspace& workspace) {
    if (auto* provider = dynamic_cast<CommonProvider*>(Session().Source())) {
        provider->CleanWorkingDirectory();
    }
    toolkit::TfsUtil::CleanWorkspaceFiles(workspace);
    workspace.UndoAll();

    bool cleared = false;
    if (!m_lastBatch.empty()) {
        try {
            std::vector<std::string> targets;
            for (const auto& item : m_lastBatch) {
                if (item.Action != ChangeAction::Delete && item.Action != ChangeAction::Label &&
                    item.Action != ChangeAction::DeleteLabel && !item.Target.empty()) {
                    targets.push_back(item.Target);
                }
            }
            if (m_lastBatch.size() >= CollapseThreshold) {
                std::sort(targets.begin(), targets.end(),
                          [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
                std::vector<std::string> kept;
                for (const auto& target : targets) {
                    const bool below = std::any_of(kept.begin(), kept.end(), [&](const std::string& folder) {
                        return core::IsServerPathAtOrBelow(target, folder);
                    });
                    if (!below) {
                        kept.push_back(target);
                    }
                }
                targets = std::move(kept);
            }
            if (!targets.empty()) {
                workspace.Get(targets, tfs::VersionSpec::Changeset(1), tfs::RecursionType::Full,
                              tfs::GetOptions::None);
            }
            cleared = true;
        } catch (const std::exception& failure) {
            TraceManager::TraceWarning(std::string("Clearing the last batch from the workspace failed: ") +
                                       failure.what());
        }
    }
    if (!cleared) {
        workspace.Get(tfs::VersionSpec::Changeset(1), tfs::GetOptions::None);
    }
}

} // namespace vantrel::framework
