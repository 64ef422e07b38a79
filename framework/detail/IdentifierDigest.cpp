/*
 * Computes an MD5 digest over a comment and a sequence of file fields, gathered in a buffer that
 * is hashed slice by slice. Where the slices are cut does not affect the digest, but the order of
 * the calls does. Finish completes the context, so it comes last and only once.
 */
#include "framework/detail/IdentifierDigest.h"

#include "platform/core/Error.h"

#include <openssl/evp.h>

#include <string>

namespace vantrel::framework::detail {

struct IdentifierDigest::Context {
    EVP_MD_CTX* Handle = nullptr;
    ~Context() { EVP_MD_CTX_free(Handle); }
};

IdentifierDigest::IdentifierDigest(std::string_view comment) : m_context(std::make_unique<Context>()) {
    m_context->Handle = EVP_MD_CTX_new();
    if (!m_context->Handle || EVP_DigestInit_ex(m_context->Handle, EVP_md5(), nullptr) != 1) {
        throw core::Error("The MD5 digest of a changeset identifier could not be started.");
    }
    m_buffer.append(comment);
}

IdentifierDigest::~IdentifierDigest() = default;

void IdentifierDigest::AddField(std::string_view field) {
    // The zero byte keeps field borders visible: "ab", "c" and "a", "bc" would otherwise hash
    // alike.
    m_buffer += '\0';
    m_buffer.append(field);
}

void IdentifierDigest::AddFile(const HistoryItemBase& file) {
    // Changing these fields or their order changes the identifier of the same changeset.
    AddField(file.Name());
    AddField(file.Revision());
    AddField(file.Branch());
    AddField(std::to_string(ToInt(file.ChangeKind())));
    // Counts files, not bytes, to bound the buffer; fields added directly do not count.
    if (++m_filesInBuffer == FilesPerSlice) {
        Flush();
    }
}

void IdentifierDigest::Flush() {
    if (!m_buffer.empty() && EVP_DigestUpdate(m_context->Handle, m_buffer.data(), m_buffer.size()) != 1) {
        throw core::Error("The MD5 digest of a changeset identifier could not be computed.");
    }
    m_buffer.clear();
    m_filesInBuffer = 0;
}

std::array<std::uint8_t, 16> IdentifierDigest::Finish() {
    Flush();
    std::array<std::uint8_t, 16> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_context->Handle, digest.data(), &length) != 1 || length != digest.size()) {
        throw core::Error("The MD5 digest of a changeset identifier could not be completed.");
    }
    return digest;
}

} // namespace vantrel::framework::detail
