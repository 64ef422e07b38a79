#include "platform/tfs/VersionSpec.h"

#include "platform/tfs/Exceptions.h"

#include <charconv>

namespace vantrel::tfs {

VersionSpec VersionSpec::Parse(const std::string& text) {
    if (text == "T" || text == "t")
        return Latest();
    if (text.size() > 1 && (text[0] == 'C' || text[0] == 'c')) {
        int value = 0;
        auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), value);
        if (ec == std::errc() && end == text.data() + text.size() && value > 0)
            return Changeset(value);
    }
    if (text.size() > 1 && (text[0] == 'L' || text[0] == 'l')) {
        auto body = text.substr(1);
        auto at = body.find('@');
        if (at == std::string::npos)
            return Label(body);
        return Label(body.substr(0, at), body.substr(at + 1));
    }
    throw VersionControlException("'" + text + "' is not a version (T, C<number> or L<label>[@scope]).");
}

std::string VersionSpec::ToString() const {
    switch (m_kind) {
    case Kind::Latest:
        return "T";
    case Kind::Changeset:
        return "C" + std::to_string(m_changesetId);
    case Kind::Label:
        return "L" + m_label + (m_scope.empty() ? "" : "@" + m_scope);
    }
    return "T";
}

} // namespace vantrel::tfs
