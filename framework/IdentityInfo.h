#pragma once

#include <string>

namespace vantrel::framework {

// One user mapping: the author as the source names it (the key, compared ignoring case) and the
// TFS identity that owns that author's check-ins and labels.
class IdentityInfo {
public:
    IdentityInfo() = default;
    explicit IdentityInfo(std::string identity) : m_szIdentity(std::move(identity)) {}

    // Grid captions of the first three fields.
    static constexpr const char* IdentityCaption = "Name";
    static constexpr const char* MappedIdentityCaption = "Mapped Name";
    static constexpr const char* OldMappedIdentityCaption = "Old Mapped Name";

    const std::string& Identity() const { return m_szIdentity; }
    void SetIdentity(std::string identity) { m_szIdentity = std::move(identity); }
    // The TFS identity used as owner ("DOMAIN\user").
    const std::string& MappedIdentity() const { return m_szMappedIdentity; }
    void SetMappedIdentity(std::string mapped) { m_szMappedIdentity = std::move(mapped); }
    // The mapped identity before the last automatic change.
    const std::string& OldMappedIdentity() const { return m_szOldMappedIdentity; }
    void SetOldMappedIdentity(std::string old) { m_szOldMappedIdentity = std::move(old); }
    // Checked against TFS at each run.
    bool Validate() const { return m_bValidate; }
    void SetValidate(bool validate) { m_bValidate = validate; }
    // Changed and not yet reviewed.
    bool Changed() const { return m_bChanged; }
    void SetChanged(bool changed) { m_bChanged = changed; }
    // Appended to the comments of this user's check-ins; never shown nor written to the file.
    const std::string& CommentModifier() const { return m_szCommentModifier; }
    void SetCommentModifier(std::string modifier) { m_szCommentModifier = std::move(modifier); }

    bool operator==(const IdentityInfo&) const = default;

private:
    std::string m_szIdentity;
    std::string m_szMappedIdentity;
    std::string m_szOldMappedIdentity;
    bool m_bValidate = true;
    bool m_bChanged = false;
    std::string m_szCommentModifier;
};

} // namespace vantrel::framework
