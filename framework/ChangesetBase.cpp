/*
 * Implements the content setters, the lazily built identifier and its text form. Each setter here
 * drops the cached identifier, and the next ChangesetIdentifier call has the derived class rebuild
 * it through ComputeChangesetIdentifier. FormatIdentifier only lays out the text from its
 * arguments and reads no member.
 */
#include "framework/ChangesetBase.h"

namespace vantrel::framework {

namespace {

// The prefix fields are free text: escaping the field separator keeps the identifier unambiguous.
void AppendEscaped(std::string& out, std::string_view field) {
    for (char c : field) {
        if (c == '|') {
            out += "%7C";
        } else if (c == '%') {
            // Without this, a field holding the literal text %7C would read the same as an escaped
            // separator; a|b% becomes a%7Cb%25.
            out += "%25";
        } else {
            out += c;
        }
    }
}

} // namespace

void ChangesetBase::SetName(std::string name) {
    DropIdentifier();
    m_name = std::move(name);
}

void ChangesetBase::SetAuthor(std::string author) {
    DropIdentifier();
    m_author = std::move(author);
}

void ChangesetBase::SetDate(const core::DateTime& date) {
    DropIdentifier();
    m_date = date;
}

void ChangesetBase::SetStartDate(const core::DateTime& date) {
    DropIdentifier();
    m_startDate = date;
}

void ChangesetBase::SetEndDate(const core::DateTime& date) {
    DropIdentifier();
    m_endDate = date;
}

void ChangesetBase::SetComment(std::string comment) {
    DropIdentifier();
    m_comment = std::move(comment);
}

void ChangesetBase::SetType(CommonChangesetType type) {
    DropIdentifier();
    m_type = type;
}

std::string ChangesetBase::ChangesetIdentifier() {
    if (!m_identifier) {
        ComputeChangesetIdentifier();
    }
    // The override must have stored a value through StoreIdentifier by now, since an empty
    // optional may not be dereferenced.
    return *m_identifier;
}

std::string ChangesetBase::ToString() {
    return ChangesetIdentifier();
}

std::string ChangesetBase::FormatIdentifier(CommonChangesetType type, std::string_view name,
                                            const core::DateTime& date, std::string_view author,
                                            const std::array<std::uint8_t, 16>& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    // The qualification is needed because the member ToString hides the free function.
    std::string text(framework::ToString(type));
    text += '|';
    if (type == CommonChangesetType::Tag) {
        AppendEscaped(text, name);
        text += '|';
    }
    text += date.ToIsoString();
    text += '|';
    AppendEscaped(text, author);
    text += '|';
    for (std::uint8_t byte : digest) {
        // The high nibble goes first, so 0x0a gives 0a and 16 bytes give 32 digits.
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

} // namespace vantrel::framework
