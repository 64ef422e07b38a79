#pragma once

#include <string>
#include <string_view>

namespace vantrel::svn {

// URL helpers over libsvn's own rules; libsvn asserts on input that is not canonical, so
// every URL and path the facade hands it passes through here first.

// The canonical form of a URL (scheme and host lower-cased, default port and trailing '/'
// dropped, path escaping normalised). Throws SvnArgumentException for text that is not a URL.
std::string CanonicalUrl(std::string_view url);

// Appends a repository path (UTF-8, '/'-separated, leading '/' optional) to a URL, URI-encoding
// each segment; the URL's own prefix (with any user info) is kept. "." and ".." segments and
// NUL bytes are refused with SvnArgumentException.
std::string JoinUrl(std::string_view url, std::string_view repositoryPath);

// The URI-decoded path of url below root with a leading '/' ("/" for the root itself);
// throws SvnArgumentException when url is not at or below root.
std::string RepositoryPathOf(std::string_view rootUrl, std::string_view url);

// A repository path relative to a session URL in libsvn's canonical form: no leading or
// doubled '/', no "." segments; ".." segments and NUL bytes throw SvnArgumentException.
std::string CanonicalRelativePath(std::string_view path);

// The URI-decoded form of a URL-encoded path.
std::string DecodeUri(std::string_view text);

bool IsUrl(std::string_view text);

} // namespace vantrel::svn
