/*
 * Turns user-mapping records into a five-column list, lets the prompt edit it and carries the
 * answers back. ShowDialog repeats this on a working copy until the review is accepted or
 * cancelled, and replaces m_users only on acceptance. MakeReview and ApplyReview depend on the
 * same column order.
 */
#include "framework/UserMappingForm.h"

#include "platform/core/Text.h"
#include "platform/core/UserPrompt.h"

#include <algorithm>

namespace vantrel::framework {

namespace {

const char* Flag(bool value) {
    return value ? "True" : "False";
}

// Text that is neither True nor False keeps the value the record already had.
bool ReadFlag(const std::string& text, bool fallback) {
    if (core::EqualsIgnoreCase(core::Trim(text), "True")) {
        return true;
    }
    if (core::EqualsIgnoreCase(core::Trim(text), "False")) {
        return false;
    }
    return fallback;
}

core::ListReview MakeReview(const std::vector<IdentityInfo>& users) {
    core::ListReview review;
    review.Title = UserMappingForm::Title;
    review.Message =
        "The user mappings changed. Check the mapped names (changed rows are marked Changed) and "
        "clear Changed when a row is right.";
    // ApplyReview reads these columns by index: 1 is the mapped name, 3 is Validate and 4 is
    // Changed.
    review.Columns = {IdentityInfo::IdentityCaption, IdentityInfo::MappedIdentityCaption,
                      IdentityInfo::OldMappedIdentityCaption, "Validate", "Changed"};
    review.ColumnKinds = {core::ReviewColumnKind::ReadOnly, core::ReviewColumnKind::Editable,
                          core::ReviewColumnKind::ReadOnly, core::ReviewColumnKind::TrueFalse,
                          core::ReviewColumnKind::TrueFalse};
    for (const auto& user : users) {
        review.Rows.push_back({user.Identity(), user.MappedIdentity(), user.OldMappedIdentity(),
                               Flag(user.Validate()), Flag(user.Changed())});
    }
    return review;
}

// Applies the answerer's rows to the copies; rows are matched by position, read-only columns
// are ignored, and a row the answerer removed changes nothing.
void ApplyReview(const core::ListReview& review, std::vector<IdentityInfo>& users) {
    const std::size_t count = std::min(review.Rows.size(), users.size());
    for (std::size_t i = 0; i < count; ++i) {
        const auto& row = review.Rows[i];
        auto& user = users[i];
        if (row.size() < 5) {
            continue;
        }
        // Taken before the edit below clears the flag. A row shown as Changed whose name was
        // edited and whose flag was left at True ends up cleared, as both values are True; one
        // shown as False, edited and set to True ends up Changed.
        const bool shownChanged = user.Changed();
        const bool rowChanged = ReadFlag(row[4], shownChanged);
        if (row[1] != user.MappedIdentity()) {
            user.SetMappedIdentity(row[1]);
            user.SetChanged(false);
        }
        if (rowChanged != shownChanged) {
            user.SetChanged(rowChanged);
        }
        user.SetValidate(ReadFlag(row[3], user.Validate()));
    }
}

} // namespace

bool UserMappingForm::ShowDialog() {
    std::vector<IdentityInfo> edited = m_users;
    while (true) {
        auto review = MakeReview(edited);
        // Cancelling also discards the edits of earlier rounds, as they exist only in `edited`.
        if (!m_prompt.ReviewList(review)) {
            return false;
        }
        ApplyReview(review, edited);
        // With no records nothing is still changed, so the review closes without the question.
        const bool stillChanged = std::any_of(edited.begin(), edited.end(),
                                              [](const IdentityInfo& user) { return user.Changed(); });
        if (!stillChanged ||
            m_prompt.AskYesNo(Title, "Some user mappings are still marked as changed. Close anyway?") ==
                core::PromptAnswer::Yes) {
            m_users = std::move(edited);
            return true;
        }
    }
}

} // namespace vantrel::framework
