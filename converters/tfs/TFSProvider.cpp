/*
 * Fetches single versions of source files and decides where their cached copies live. A download
 * goes through the item itself, which writes the working file; its text is then rewritten in place
 * when the path's mapping asks for Windows or Unix line endings. The same mapping lookup decides
 * whether the server's hash can be compared with a cached file, so download and hash check must
 * agree on when bytes are altered. Cache paths are built from a changeset number and an escaped
 * key, and a revision that is not a plain number is refused before a path is formed.
 */
#include "converters/tfs/TFSProvider.h"

#include "converters/tfs/TFSMappingHelper.h"
#include "converters/tfs/TFSVersionControlSession.h"
#include "platform/core/Files.h"
#include "platform/core/Hashing.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"

#include <pugixml.hpp>

#include <charconv>
#include <optional>

namespace vantrel::converters::tfs {

namespace {

// Text is what holds no NUL byte; binary content is never touched.
bool LooksLikeText(const std::string& bytes) {
    // An empty file counts as text. UTF-16 text normally holds NUL bytes, so it counts as binary
    // and keeps its line endings.
    return bytes.find('\0') == std::string::npos;
}

std::string ToUnix(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped: "a\r\nb\rc" becomes "a\nb\rc". A CR that
        // ends the text stays, because the bounds test stops the look at the next character.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string ToWindows(const std::string& text) {
    // Going through the Unix form first keeps an existing CR LF from becoming CR CR LF: "a\r\nb\n"
    // turns into "a\nb\n" and then into "a\r\nb\r\n".
    const std::string unix = ToUnix(text);
    std::string out;
    out.reserve(unix.size() + unix.size() / 16);
    for (char c : unix) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// The line endings the item's mapping converts its text to, if any.
std::optional<toolkit::LineEndingType> ConvertedLineEndings(const std::string& serverPath,
                                                            const toolkit::IMigrationItem& item) {
    // A folder has no text to convert, and without a session there are no mappings to search.
    if (item.IsDirectory() || !item.Session()) {
        return std::nullopt;
    }
    const auto mapping = TFSMappingHelper::FindMapping(serverPath, item.Session());
    // With no mapping, or with any other line ending setting, the bytes stay as the server
    // delivered them.
    if (!mapping || (mapping->LineEndings != toolkit::LineEndingType::Windows &&
                     mapping->LineEndings != toolkit::LineEndingType::Unix)) {
        return std::nullopt;
    }
    return mapping->LineEndings;
}

void ApplyLineEndings(const std::string& path, const std::string& serverPath,
                      const toolkit::IMigrationItem& item) {
    const auto lineEndings = ConvertedLineEndings(serverPath, item);
    if (!lineEndings) {
        return;
    }
    const std::string content = core::ReadFile(path);
    if (!LooksLikeText(content)) {
        return;
    }
    const std::string converted =
        *lineEndings == toolkit::LineEndingType::Windows ? ToWindows(content) : ToUnix(content);
    if (converted != content) {
        core::WriteFileInPlace(path, converted); // the working copy, redone after a crash
    }
}

} // namespace

TFSProvider::TFSProvider(const std::string& xml) {
    pugi::xml_document document;
    if (!document.load_string(xml.c_str())) {
        throw toolkit::MigrationException("The TFS source element of the session is not well-formed XML.");
    }
    const pugi::xml_node element = document.document_element();
    std::string server = element.attribute("server").as_string();
    // The lower-case attribute wins; the capitalised one is read only when the first is missing or
    // empty.
    if (server.empty()) {
        server = element.attribute("Server").as_string();
    }
    if (server.empty()) {
        throw toolkit::MigrationException("The TFS source element of the session names no source server: set "
                                          "its server attribute to a name "
                                          "of the configuration's TFS server list.");
    }
    m_server = std::move(server);
    ReadCommonElements(element);
}

namespace {

// One file per entry in the changeset's folder: the key's own folders would cost several new
// folders per changeset. Escaping the key again keeps distinct keys apart.
std::string CachePathOfKey(const std::string& folder, int changeset, const std::string& cacheKey) {
    // Integer division groups a thousand changesets under one folder: changeset 12345 goes to
    // 12/12345/ and changeset 999 to 0/999/, each followed by the escaped key.
    const std::string relative = std::to_string(changeset / 1000) + "/" + std::to_string(changeset) + "/" +
                                 core::FileSafeName(cacheKey);
    try {
        // A failed join is rethrown with the key and the changeset, so the message tells which
        // entry was refused.
        return core::SafeJoin(folder, relative);
    } catch (const std::exception& e) {
        throw toolkit::MigrationException("The download cache path of '" + cacheKey + "' at changeset " +
                                          std::to_string(changeset) +
                                          " leaves the download cache folder: " + e.what());
    }
}

} // namespace

namespace {

std::optional<int> ChangesetNumber(const std::string& revision) {
    int changeset = 0;
    const auto [end, error] = std::from_chars(revision.data(), revision.data() + revision.size(), changeset);
    // The whole string must be consumed, so "12a", " 12" and "+12" give nothing, and neither does
    // a number too large for int or a negative one. "0" passes, so a caller that needs a real
    // changeset has to exclude it itself.
    if (revision.empty() || error != std::errc() || end != revision.data() + revision.size() ||
        changeset < 0) {
        return std::nullopt;
    }
    return changeset;
}

} // namespace

std::shared_ptr<toolkit::IMigrationItem>
TFSProvider::CreateMigrationItem(const framework::PlaceholderRecord& record) {
    const auto changeset = ChangesetNumber(record.Revision);
    // Zero parses as a number but is refused here, whereas GetCacheFilePath accepts it as a folder
    // name.
    if (!changeset || *changeset == 0) {
        throw toolkit::MigrationException("The revision '" + record.Revision + "' of " + record.ServerPath +
                                          " is not a changeset number.");
    }
    auto* session = dynamic_cast<TFSVersionControlSession*>(Session());
    if (!session) {
        throw toolkit::MigrationException("The TFS source endpoint of " + record.ServerPath +
                                          " belongs to no TFS-to-TFS session.");
    }
    // The item is handed raw pointers to the session and its source server, so both must stay
    // alive while it is in use. SourceServer may open the source collection at this point and can
    // therefore throw.
    return std::make_shared<toolkit::TfsMigrationItem>(&session->SourceServer(), record.ServerPath, session,
                                                       *changeset);
}

std::string TFSProvider::GetCacheFilePath(const std::string& cacheKey, const std::string& revision,
                                          const toolkit::IMigrationItem*) {
    // The revision is checked before the cache folder, so a bad revision throws even when no cache
    // is configured. With a valid revision and no folder, the result is an empty path.
    const auto parsed = ChangesetNumber(revision);
    if (!parsed) {
        // The revision becomes a folder name: only a changeset number may.
        throw toolkit::MigrationException(
            "The revision '" + revision +
            "' of a TFS source file is not a changeset number; it cannot name a "
            "download cache folder.");
    }
    if (DownloadCacheDirectory().empty()) {
        return {};
    }
    return CachePathOfKey(DownloadCacheDirectory(), *parsed, cacheKey);
}

// Stays in step with GetCacheFilePath through the shared CachePathOfKey, provided the key given
// there also came from CacheKeyFor.
std::string TFSProvider::CachePath(const std::string& folder, int changeset, const std::string& serverPath) {
    return CachePathOfKey(folder, changeset, CacheKeyFor(serverPath));
}

bool TFSProvider::PerformDownload(const std::string& workingPath, const std::string& serverPath,
                                  const std::string& revision, const toolkit::IMigrationItem* item) {
    try {
        auto* tfsItem = dynamic_cast<const toolkit::TfsMigrationItem*>(item);
        if (!tfsItem) {
            throw toolkit::MigrationException("the item to download is not a TFS item");
        }
        // Download is not const on the interface; the item is the caller's own.
        const_cast<toolkit::TfsMigrationItem*>(tfsItem)->Download(workingPath);
        // The rewrite reads the file that Download has just written, so it must come second. A
        // failure here also makes the method return false, with the downloaded file possibly still
        // at the working path.
        ApplyLineEndings(workingPath, serverPath, *tfsItem);
        return true;
    } catch (const std::exception& e) {
        toolkit::TraceManager::TraceError("The download of " + serverPath + " at changeset " + revision +
                                          " failed: " + e.what());
        return false;
    }
}

std::string TFSProvider::GetWorkingFilePath(const std::string&, const std::string& localPath) {
    return localPath;
}

std::string TFSProvider::CachedContentHash(const toolkit::IMigrationItem* item) {
    const auto* tfsItem = dynamic_cast<const toolkit::TfsMigrationItem*>(item);
    // An empty result means there is no hash to compare with. Files with converted line endings
    // belong here even if the conversion happened to change nothing, since the decision rests on
    // the mapping and not on the content.
    if (!tfsItem || tfsItem->IsDirectory() || ConvertedLineEndings(tfsItem->ServerPath(), *tfsItem)) {
        return {};
    }
    // An item without a known changeset is looked up at the latest version, any other exactly at
    // its own changeset.
    const auto version = tfsItem->Changeset() == toolkit::TfsMigrationItem::UnknownChangeset
                             ? vantrel::tfs::VersionSpec::Latest()
                             : vantrel::tfs::VersionSpec::Changeset(tfsItem->Changeset());
    const auto found =
        tfsItem->VersionControlServer().GetItem(tfsItem->ServerPath(), version, tfsItem->DeletionId(), true);
    // A file without content has no hash; its entry is empty, and checked as such.
    return found.HashValue.empty() ? core::Sha256Hex("") : found.HashValue;
}

void TFSProvider::CleanWorkingDirectory() {
    // The guard keeps DeleteDirectory from being called with an empty path when no working
    // directory is set.
    if (!WorkingDirectory().empty()) {
        DeleteDirectory(WorkingDirectory());
    }
}

} // namespace vantrel::converters::tfs
