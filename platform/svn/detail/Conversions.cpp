#include "platform/svn/detail/Conversions.h"

#include <svn_time.h>

#include <algorithm>

namespace vantrel::svn::detail {

svn_opt_revision_t ToOptRevision(const Revision& revision) {
    svn_opt_revision_t result{};
    switch (revision.GetKind()) {
    case Revision::Kind::Unspecified:
        result.kind = svn_opt_revision_unspecified;
        break;
    case Revision::Kind::Head:
        result.kind = svn_opt_revision_head;
        break;
    case Revision::Kind::Number:
        result.kind = svn_opt_revision_number;
        result.value.number = static_cast<svn_revnum_t>(revision.Value());
        break;
    }
    return result;
}

svn_revnum_t ToRevnum(const Revision& revision) {
    return revision.IsNumber() ? static_cast<svn_revnum_t>(revision.Value()) : SVN_INVALID_REVNUM;
}

svn_depth_t ToSvnDepth(Depth depth) {
    switch (depth) {
    case Depth::Empty:
        return svn_depth_empty;
    case Depth::Files:
        return svn_depth_files;
    case Depth::Immediates:
        return svn_depth_immediates;
    case Depth::Infinity:
        return svn_depth_infinity;
    }
    return svn_depth_empty;
}

NodeKind FromSvnNodeKind(svn_node_kind_t kind) {
    switch (kind) {
    case svn_node_none:
        return NodeKind::None;
    case svn_node_file:
        return NodeKind::File;
    case svn_node_dir:
        return NodeKind::Directory;
    case svn_node_symlink:
        return NodeKind::Symlink;
    case svn_node_unknown:
        break;
    }
    return NodeKind::Unknown;
}

ChangeAction FromSvnAction(char action) {
    switch (action) {
    case 'A':
        return ChangeAction::Add;
    case 'D':
        return ChangeAction::Delete;
    case 'M':
        return ChangeAction::Modify;
    case 'R':
        return ChangeAction::Replace;
    default:
        return ChangeAction::None;
    }
}

std::optional<core::DateTime> FromAprTime(apr_time_t time) {
    if (time == 0)
        return std::nullopt;
    return core::DateTime(core::DateTime::UnixEpochTicks + static_cast<std::int64_t>(time) * 10);
}

std::optional<core::DateTime> ParseSvnDate(const char* text, apr_pool_t* scratch) {
    if (text == nullptr)
        return std::nullopt;
    apr_time_t time = 0;
    if (svn_error_t* error = svn_time_from_cstring(&time, text, scratch)) {
        // A malformed date property is treated as no date; the caller decides the fallback.
        svn_error_clear(error);
        return std::nullopt;
    }
    return FromAprTime(time);
}

bool RepositoryPathLess(const std::string& left, const std::string& right) {
    return std::lexicographical_compare(
        left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
            auto rank = [](char c) { return c == '/' ? 0 : static_cast<unsigned char>(c) + 1; };
            return rank(a) < rank(b);
        });
}

} // namespace vantrel::svn::detail
