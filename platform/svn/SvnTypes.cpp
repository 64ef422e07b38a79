#include "platform/svn/SvnTypes.h"

namespace vantrel::svn {

std::string Revision::ToString() const {
    switch (m_kind) {
    case Kind::Head:
        return "HEAD";
    case Kind::Number:
        return std::to_string(m_number);
    case Kind::Unspecified:
        break;
    }
    return "unspecified";
}

std::string ToString(NodeKind kind) {
    switch (kind) {
    case NodeKind::None:
        return "none";
    case NodeKind::File:
        return "file";
    case NodeKind::Directory:
        return "dir";
    case NodeKind::Symlink:
        return "symlink";
    case NodeKind::Unknown:
        break;
    }
    return "unknown";
}

std::string ToString(ChangeAction action) {
    return std::string(1, static_cast<char>(action));
}

std::string ToString(DiffKind kind) {
    switch (kind) {
    case DiffKind::Normal:
        return "normal";
    case DiffKind::Added:
        return "added";
    case DiffKind::Modified:
        return "modified";
    case DiffKind::Deleted:
        return "deleted";
    }
    return "normal";
}

} // namespace vantrel::svn
