#pragma once

#include "framework/IdentityInfo.h"

#include <vector>

namespace vantrel::core {
class UserPrompt;
}

namespace vantrel::framework {

// The review of the user mappings, raised through the host's prompt service (a dialog in
// Setwright, a refusal in a headless run, scripted in tests). It edits copies of the records:
// OK hands them back to be written into the store, any other close leaves the store as it was.
//
// Rows: Name, Mapped Name, Old Mapped Name, Validate, Changed ("True"/"False"). Editing a mapped
// name clears Changed unless the reviewer also set Changed in that row; Name and Old Mapped
// Name are read-only. OK while records are still changed asks whether to close anyway; No
// shows the review again with the edits made so far.
class UserMappingForm {
public:
    explicit UserMappingForm(core::UserPrompt& prompt) : m_prompt(prompt) {}

    void SetUsers(std::vector<IdentityInfo> users) { m_users = std::move(users); }
    const std::vector<IdentityInfo>& Users() const { return m_users; }

    // True = closed with OK; Users() then holds the reviewed records.
    bool ShowDialog();

    static constexpr const char* Title = "User mappings";

private:
    core::UserPrompt& m_prompt;
    std::vector<IdentityInfo> m_users;
};

} // namespace vantrel::framework
