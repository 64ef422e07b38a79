#include "platform/tfs/Item.h"

#include "platform/core/Files.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/detail/Store.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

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

std::unique_ptr<std::istream> Item::OpenContent() const {
    if (!IsFolder() && !HashValue.empty() && StoreHandle) {
        std::optional<std::string> file;
        {
            std::lock_guard lock(StoreHandle->Mutex());
            file = StoreHandle->ContentFile(HashValue);
        }
        if (file) {
            // Content files are named by their hash and never rewritten.
            auto stream = std::make_unique<std::ifstream>(*file, std::ios::binary);
            if (!*stream)
                throw VersionControlException("The content of " + ServerItem + " cannot be read.",
                                              FailureCodes::ItemNotFound, ServerItem);
            return stream;
        }
    }
    return std::make_unique<std::istringstream>(DownloadContent());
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
    // Written in place, unflushed: a downloaded file is a working copy that is fetched again
    // after a crash, and a fresh temporary file per version costs an inode, a rename and a flush.
    if (!HashValue.empty() && StoreHandle) {
        std::optional<std::string> file;
        {
            std::lock_guard lock(StoreHandle->Mutex());
            file = StoreHandle->ContentFile(HashValue);
        }
        if (file) {
            core::CopyFileInBlocks(*file, localPath, true); // a large content, never whole in memory
            return;
        }
    }
    core::WriteFileInPlace(localPath, DownloadContent());
}

} // namespace vantrel::tfs
