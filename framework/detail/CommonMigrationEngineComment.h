#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::framework::detail {

// A check-in comment modifier, cut at its placeholders. Only the first occurrence of each
// placeholder counts; a later one stays literal text.
class CommentModifier {
public:
    enum class PartKind { Literal, Name, Time, Comment };
    struct Part {
        PartKind Kind = PartKind::Literal;
        std::string Text;
    };

    CommentModifier(std::string text, bool lookForPlaceholders, std::string_view nameToken,
                    std::string_view timeToken, std::string_view commentToken);

    const std::string& Text() const { return m_text; }
    bool HasPlaceholders() const { return m_hasPlaceholders; }
    const std::vector<Part>& Parts() const { return m_parts; }
    // The literal text that marks a comment as ours: the whole modifier, or with placeholders
    // its longest literal part.
    std::string Signature() const;

    std::string Expand(std::string_view name, std::string_view time, std::string_view comment) const;

private:
    std::string m_text;
    bool m_hasPlaceholders = false;
    std::vector<Part> m_parts;
};

} // namespace vantrel::framework::detail
