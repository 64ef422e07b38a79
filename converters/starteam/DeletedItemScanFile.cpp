/*
 * Stores scan states in a binary file and loads them again. Read checks signature and version
 * before any entry, and its Reader tests each size and count against the bytes left, so a damaged
 * file ends in an exception. Write produces the same layout field by field, so the two must change
 * together, along with Version and EntryHeadSize.
 */
#include "converters/starteam/DeletedItemScanFile.h"

#include "platform/core/Files.h"

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace vantrel::converters::starteam {

namespace {

constexpr std::string_view Signature = "STHP";
// Item id, view id, complete byte, excluded count.
constexpr std::size_t EntryHeadSize = 4 + 4 + 1 + 4;

class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    std::size_t Left() const { return m_bytes.size() - m_at; }
    // The result points into the bytes given to the constructor, which must outlive it. The
    // position moves only after the check, so Left cannot wrap below zero.
    std::string_view Take(std::size_t size) {
        if (Left() < size)
            throw std::runtime_error("the file ends inside an entry (truncated at byte " +
                                     std::to_string(m_at) + ")");
        const std::string_view part = m_bytes.substr(m_at, size);
        m_at += size;
        return part;
    }
    std::int32_t Int() {
        const std::string_view part = Take(4);
        std::uint32_t value = 0;
        // Starts at the highest byte: 01 02 00 00 gives 513. The cast to unsigned char keeps bytes
        // from 0x80 up from being sign-extended.
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(part[static_cast<std::size_t>(i)]);
        return static_cast<std::int32_t>(value);
    }
    // A count of entries of at least `each` bytes that the rest of the file can hold.
    std::int32_t Count(std::size_t each, const char* what) {
        const std::int32_t count = Int();
        // Dividing avoids an overflow that multiplying could cause. With 30 bytes left and 13 for
        // each entry, at most 2 are accepted.
        if (count < 0 || static_cast<std::size_t>(count) > Left() / each)
            throw std::runtime_error(std::string("the ") + what + " " + std::to_string(count) +
                                     " is more than the rest of the file holds");
        return count;
    }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

void PutInt(std::string& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

} // namespace

std::string DeletedItemScanFile::PathFor(const std::string& folder, const std::string& address, int port) {
    return core::SafeJoin(folder.empty() ? std::string(".") : folder,
                          core::FileSafeName(address + ":" + std::to_string(port)) + Suffix);
}

bool DeletedItemScanFile::Read(const std::string& path, std::map<std::int32_t, ViewScanState>& states) {
    std::error_code error;
    // With the error code, a failed lookup counts as a missing file and does not throw.
    if (!std::filesystem::exists(path, error))
        return false;
    const std::string bytes = core::ReadFile(path);
    Reader in(bytes);
    // The length is tested first so that a very short file is reported as a wrong signature, not
    // as truncated.
    if (in.Left() < Signature.size() || in.Take(Signature.size()) != Signature)
        throw std::runtime_error("it is no deleted-item scan file (wrong signature)");
    const std::int32_t version = in.Int();
    if (version != Version)
        throw std::runtime_error("its version " + std::to_string(version) + " is not " +
                                 std::to_string(Version));
    const std::int32_t count = in.Count(EntryHeadSize, "entry count");
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t itemId = in.Int();
        const std::int32_t viewId = in.Int();
        const bool complete = in.Take(1)[0] != 0;
        const std::int32_t excluded = in.Count(4, "excluded count");
        ViewScanState state(viewId, complete);
        for (std::int32_t j = 0; j < excluded; ++j)
            state.ExcludedIds().push_back(in.Int());
        // Reached only when the entry has been read in full, so a cut-off entry never gets into
        // the map.
        states.try_emplace(itemId, std::move(state));
    }
    return true;
}

void DeletedItemScanFile::Write(const std::string& path,
                                const std::map<std::int32_t, ViewScanState>& states) {
    std::string out(Signature);
    PutInt(out, Version);
    PutInt(out, static_cast<std::int32_t>(states.size()));
    for (const auto& [itemId, state] : states) {
        PutInt(out, itemId);
        PutInt(out, state.ViewId());
        out.push_back(state.Complete() ? 1 : 0);
        PutInt(out, static_cast<std::int32_t>(state.ExcludedIds().size()));
        for (std::int32_t excluded : state.ExcludedIds())
            PutInt(out, excluded);
    }
    std::error_code error;
    // The backup is a copy, so the old file stays in place until the new one replaces it. On the
    // first write there is nothing to copy.
    if (std::filesystem::is_regular_file(path, error))
        core::CopyFileInBlocks(path, path + BackupSuffix, false, 0644, core::FileDurability::Flushed);
    core::WriteFileAtomically(path, out);
}

} // namespace vantrel::converters::starteam
