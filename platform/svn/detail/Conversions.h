#pragma once

#include "platform/svn/SvnTypes.h"

#include <apr_time.h>
#include <svn_opt.h>
#include <svn_string.h>
#include <svn_types.h>

#include <string>

namespace vantrel::svn::detail {

svn_opt_revision_t ToOptRevision(const Revision& revision);
svn_revnum_t ToRevnum(const Revision& revision); // SVN_INVALID_REVNUM for the head
svn_depth_t ToSvnDepth(Depth depth);
NodeKind FromSvnNodeKind(svn_node_kind_t kind);
ChangeAction FromSvnAction(char action);

// apr_time_t counts microseconds since 1970; 0 is libsvn's "no time".
std::optional<core::DateTime> FromAprTime(apr_time_t time);
std::optional<core::DateTime> ParseSvnDate(const char* text, apr_pool_t* scratch);

inline std::string CopyString(const char* text) {
    return text ? std::string(text) : std::string();
}
inline std::string CopyString(const svn_string_t* text) {
    return text ? std::string(text->data, text->len) : std::string();
}

// The order of repository paths: byte order with '/' lowest, so a folder sorts right before its
// children ("/a", "/a/b", "/a b", "/a-b").
bool RepositoryPathLess(const std::string& left, const std::string& right);

} // namespace vantrel::svn::detail
