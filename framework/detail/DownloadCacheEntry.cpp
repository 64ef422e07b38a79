#include "framework/detail/DownloadCacheEntry.h"

#include "framework/detail/CommonProviderFiles.h"
#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Hashing.h"

#include <unistd.h>

#include <algorithm>

namespace vantrel::framework::detail {

namespace {

constexpr std::string_view HashSuffix = ".sha256";
constexpr std::size_t HashLength = 64;

bool IsHash(std::string_view text) {
    return text.size() == HashLength && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The hash the entry's hash file names; empty when there is no hash file. Throws core::Error
// naming the file when it is there but holds no hash (torn by a crash, say).
std::string RecordedHash(const std::string& entryPath) {
    const std::string path = CacheHashPath(entryPath);
    const auto recorded = ReadFetchedContent(path);
    if (recorded.Kind == FetchedContent::KindType::Missing) {
        return {};
    }
    std::string_view text = recorded.Bytes;
    if (text.ends_with('\n')) {
        text.remove_suffix(1);
    }
    if (recorded.Kind != FetchedContent::KindType::Content || !IsHash(text)) {
        throw core::Error("its hash file " + path + " holds no hash");
    }
    return std::string(text);
}

void StoreHash(const std::string& entryPath, const std::string& hash) {
    core::WriteFileAtomically(CacheHashPath(entryPath), hash + "\n", 0644, core::FileDurability::Unflushed);
}

// The entry's old hash goes first: a crash between the two writes leaves an entry without a hash
// (a miss), never a new entry beside an old hash.
void ForgetHash(const std::string& entryPath) {
    RemoveStaleFile(CacheHashPath(entryPath));
}

} // namespace

std::string CacheHashPath(const std::string& entryPath) {
    const auto slash = entryPath.find_last_of('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    return entryPath.substr(0, name) + "." + entryPath.substr(name) + std::string(HashSuffix);
}

CacheEntryCheck CheckCacheEntry(const std::string& entryPath, const std::string& sourceHash) {
    using StateType = CacheEntryCheck::StateType;
    try {
        const auto entry = InspectFetchedContent(entryPath);
        if (entry.Kind == FetchedContent::KindType::Missing) {
            return {StateType::Missing, {}};
        }
        if (!entry.InFile) {
            return {StateType::Damaged, "it is not a regular file"};
        }
        std::string expected = sourceHash;
        if (expected.empty()) {
            expected = RecordedHash(entryPath);
            if (expected.empty()) {
                return {StateType::Unhashed, {}};
            }
        }
        if (core::Sha256FileHex(entryPath) != expected) {
            return {StateType::Damaged, "its content does not have the hash " + expected};
        }
        return {StateType::Matches, {}};
    } catch (const std::exception& failure) {
        return {StateType::Damaged, failure.what()};
    }
}

void StoreCacheEntry(const std::string& from, const std::string& entryPath) {
    ForgetHash(entryPath);
    CopyCacheEntry(from, entryPath);
    StoreHash(entryPath, core::Sha256FileHex(from));
}

void StoreCacheEntryBytes(std::string_view bytes, const std::string& entryPath) {
    ForgetHash(entryPath);
    WriteCacheEntry(entryPath, bytes);
    StoreHash(entryPath, core::Sha256Hex(bytes));
}

} // namespace vantrel::framework::detail
