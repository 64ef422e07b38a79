/*
 * Picks the folder mapping that governs a server path: both public look-ups run one search for the
 * deepest mapping holding the path and differ only in whether a cloaked winner is returned or
 * counts as none.
 */
#include "converters/tfs/TFSMappingHelper.h"

#include "platform/core/ServerPath.h"
#include "platform/toolkit/VersionControlSession.h"

#include <stdexcept>

namespace vantrel::converters::tfs {

namespace {

// A trailing slash adds no level, so "$/A/" and "$/A" both count 1 and tie, while "$/" counts 0
// and loses to either.
std::size_t Depth(std::string_view path) {
    std::size_t depth = 0;
    for (char c : path) {
        depth += c == '/' ? 1 : 0;
    }
    return path.size() > 1 && path.back() == '/' ? depth - 1 : depth;
}

std::optional<toolkit::VersionControlMapping>
Deepest(std::string_view path, const toolkit::VersionControlSession* session, bool includeCloaked) {
    if (path.empty()) {
        throw std::invalid_argument("path must not be empty");
    }
    if (!session) {
        throw std::invalid_argument("session must not be null");
    }
    const toolkit::VersionControlMapping* best = nullptr;
    for (const auto& mapping : session->Mappings()) {
        if (mapping.Source.empty() || !core::IsServerPathAtOrBelow(path, mapping.Source)) {
            continue;
        }
        // The deeper mapping wins; of two equal sources the later one.
        if (!best || Depth(mapping.Source) >= Depth(best->Source)) {
            best = &mapping;
        }
    }
    // The cloak is looked at only once the winner is known: with $/A mapped and $/A/B cloaked,
    // $/A/B/x gives nothing instead of falling back to $/A.
    if (!best || (best->Cloak && !includeCloaked)) {
        return std::nullopt;
    }
    return *best;
}

} // namespace

std::optional<toolkit::VersionControlMapping>
TFSMappingHelper::FindMapping(std::string_view path, const toolkit::VersionControlSession* session) {
    return Deepest(path, session, false);
}

std::optional<toolkit::VersionControlMapping>
TFSMappingHelper::FindMappingIncludingCloaked(std::string_view path,
                                              const toolkit::VersionControlSession* session) {
    return Deepest(path, session, true);
}

} // namespace vantrel::converters::tfs
