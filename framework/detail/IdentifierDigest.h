#pragma once

#include "framework/HistoryItemBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vantrel::framework::detail {

// The MD5 digest behind a changeset identifier: the comment (in its cleaned form), then each
// file's Name, Revision, Branch and ChangeKind (decimal), all joined with a NUL byte. The text is
// fed to the digest in slices, so a changeset of many files is never held as one text; the
// digest equals that of the whole text.
class IdentifierDigest {
public:
    explicit IdentifierDigest(std::string_view comment);
    ~IdentifierDigest();
    IdentifierDigest(const IdentifierDigest&) = delete;
    IdentifierDigest& operator=(const IdentifierDigest&) = delete;

    void AddFile(const HistoryItemBase& file);
    std::array<std::uint8_t, 16> Finish();

    // Files gathered between two feeds of the digest.
    static constexpr int FilesPerSlice = 1001;

private:
    void AddField(std::string_view field);
    void Flush();

    struct Context;
    std::unique_ptr<Context> m_context;
    std::string m_buffer;
    int m_filesInBuffer = 0;
};

} // namespace vantrel::framework::detail
