#include "platform/svn/SvnUrl.h"

#include "platform/svn/SvnErrors.h"
#include "platform/svn/detail/Check.h"
#include "platform/svn/detail/Pool.h"

#include <svn_dirent_uri.h>
#include <svn_path.h>

#include <string>

namespace vantrel::svn {

namespace {

[[noreturn]] void Refuse(const std::string& message) {
    throw SvnArgumentException(message, SvnErrorCategory::InvalidArgument, {});
}

std::string Canonical(std::string_view url, apr_pool_t* pool) {
    std::string text(url);
    if (text.find('\0') != std::string::npos || !svn_path_is_url(text.c_str()))
        Refuse("Not a Subversion URL: '" + std::string(text.c_str()) + "'");
    const char* canonical = nullptr;
    detail::Check(svn_uri_canonicalize_safe(&canonical, nullptr, text.c_str(), pool, pool),
                  "reading the URL '" + text + "'");
    return canonical;
}

} // namespace

bool IsUrl(std::string_view text) {
    std::string copy(text);
    return copy.find('\0') == std::string::npos && svn_path_is_url(copy.c_str());
}

std::string CanonicalUrl(std::string_view url) {
    detail::Pool pool;
    return Canonical(url, pool);
}

std::string JoinUrl(std::string_view url, std::string_view repositoryPath) {
    detail::Pool pool;
    std::string result = Canonical(url, pool);
    if (repositoryPath.find('\0') != std::string_view::npos)
        Refuse("A repository path holds a NUL byte");
    std::size_t start = 0;
    while (start <= repositoryPath.size()) {
        std::size_t end = repositoryPath.find('/', start);
        if (end == std::string_view::npos)
            end = repositoryPath.size();
        std::string segment(repositoryPath.substr(start, end - start));
        start = end + 1;
        if (segment.empty())
            continue;
        if (segment == "." || segment == "..")
            Refuse("The repository path '" + std::string(repositoryPath) + "' holds a '" + segment +
                   "' segment");
        result = svn_path_url_add_component2(result.c_str(), segment.c_str(), pool);
    }
    return Canonical(result, pool);
}

std::string RepositoryPathOf(std::string_view rootUrl, std::string_view url) {
    detail::Pool pool;
    std::string root = Canonical(rootUrl, pool);
    std::string child = Canonical(url, pool);
    const char* relative = svn_uri_skip_ancestor(root.c_str(), child.c_str(), pool);
    if (relative == nullptr)
        Refuse("The URL '" + child + "' is not inside the repository at '" + root + "'");
    return "/" + std::string(relative);
}

std::string CanonicalRelativePath(std::string_view path) {
    if (path.find('\0') != std::string_view::npos)
        Refuse("A repository path holds a NUL byte");
    std::string joined;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view segment = path.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..")
            Refuse("The repository path '" + std::string(path) + "' holds a '..' segment");
        if (!joined.empty())
            joined += '/';
        joined += segment;
    }
    detail::Pool pool;
    const char* canonical = nullptr;
    detail::Check(svn_relpath_canonicalize_safe(&canonical, nullptr, joined.c_str(), pool, pool),
                  "reading the repository path '" + joined + "'");
    return canonical;
}

std::string DecodeUri(std::string_view text) {
    detail::Pool pool;
    std::string copy(text);
    return svn_path_uri_decode(copy.c_str(), pool);
}

} // namespace vantrel::svn
