/*
 * Cuts a check-in comment modifier into literal and placeholder parts once, in the constructor, so
 * that later calls only walk the part list. Expand joins the parts again with the values of one
 * check-in, while Signature picks the literal text by which such a comment can be recognised. Both
 * rely on the parts standing in text order without gaps.
 */
#include "framework/detail/CommonMigrationEngineComment.h"

#include <algorithm>

namespace vantrel::framework::detail {

CommentModifier::CommentModifier(std::string text, bool lookForPlaceholders, std::string_view nameToken,
                                 std::string_view timeToken, std::string_view commentToken)
    : m_text(std::move(text)) {
    struct Found {
        std::size_t Position;
        std::size_t Length;
        PartKind Kind;
    };
    std::vector<Found> found;
    if (lookForPlaceholders) {
        const std::pair<std::string_view, PartKind> tokens[] = {
            {nameToken, PartKind::Name}, {timeToken, PartKind::Time}, {commentToken, PartKind::Comment}};
        for (const auto& [token, kind] : tokens) {
            // The search runs before the empty test, and finding an empty token gives position 0;
            // the test keeps such a zero-length part out.
            if (const auto at = m_text.find(token); !token.empty() && at != std::string::npos) {
                found.push_back({at, token.size(), kind});
            }
        }
    }
    // Tokens were found in the order name, time, comment; the sweep below needs them in text
    // order.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.Position < b.Position; });
    // With tokens {N} and {C}, "[{N}] {C}" becomes "[", Name, "] ", Comment, and the cursor ends
    // at 9, the text's size, so no literal follows.
    std::size_t cursor = 0;
    for (const auto& token : found) {
        if (token.Position < cursor) {
            continue; // overlaps the token before it: literal
        }
        if (token.Position > cursor) {
            m_parts.push_back({PartKind::Literal, m_text.substr(cursor, token.Position - cursor)});
        }
        m_parts.push_back({token.Kind, {}});
        cursor = token.Position + token.Length;
        m_hasPlaceholders = true;
    }
    if (cursor < m_text.size()) {
        m_parts.push_back({PartKind::Literal, m_text.substr(cursor)});
    }
}

std::string CommentModifier::Signature() const {
    if (!m_hasPlaceholders) {
        return m_text;
    }
    std::string longest;
    for (const auto& part : m_parts) {
        // The first of equally long literals wins; a modifier made of placeholders alone gives an
        // empty signature.
        if (part.Kind == PartKind::Literal && part.Text.size() > longest.size()) {
            longest = part.Text;
        }
    }
    return longest;
}

std::string CommentModifier::Expand(std::string_view name, std::string_view time,
                                    std::string_view comment) const {
    std::string text;
    for (const auto& part : m_parts) {
        switch (part.Kind) {
        case PartKind::Literal:
            text += part.Text;
            break;
        case PartKind::Name:
            text += name;
            break;
        case PartKind::Time:
            text += time;
            break;
        case PartKind::Comment:
            text += comment;
            break;
        }
    }
    return text;
}

} // namespace vantrel::framework::detail
