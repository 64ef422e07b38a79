#include "platform/tfs/Item.h"

#include "platform/core/Files.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/detail/Store.h"

#include <filesystem>
#include <mutex>

namespace vantrel::tfs {

std::string Item::DownloadContent() const {
    if (IsFolder() || HashValue.empty())
        return {};
    if (!StoreHandle)
        throw VersionControlException("The item " + ServerItem + " carries no download information.",
                                      FailureCodes::ItemNotFound, ServerItem);
    std::lock_guard lock(StoreHandle->Mutex());
    return StoreHandle->ReadContent(HashValue);
}

void Item::DownloadFile(const std::string& localPath) const {
    namespace fs = std::filesystem;
    if (IsFolder()) {
        core::CreateDirectories(localPath);
        return;
    }
    auto parent = fs::path(localPath).parent_path();
    if (!parent.empty())
        core::CreateDirectories(parent.string());
    std::error_code ec;
    if (fs::exists(localPath, ec))
        fs::permissions(localPath, fs::perms::owner_write, fs::perm_options::add, ec);
    core::WriteFileAtomically(localPath, DownloadContent());
}

} // namespace vantrel::tfs
