#include "configuration/program/starbase/StarBaseConnectionPage.h"

#include "platform/core/Secrets.h"

namespace vantrel::setwright {

StarBaseConnectionPage::StarBaseConnectionPage()
    : ServerConnectionPage({"Project:",
                            ProjectElement,
                            "ChooseProject",
                            ChooserTitle,
                            DefaultPort,
                            {},
                            {ServerElement, PortElement, ProjectElement, WorkingDirectoryElement,
                             DownloadCacheElement, UserElement, PasswordElement}}) {}

QString StarBaseConnectionPage::ShownPassword(const std::string& stored, const std::string&) {
    // A value this system protected reads as the password; any other stands as it is, and is
    // saved back unchanged. Saved as typed: the StarBase converter reads it so, and the window
    // writes the file for its owner only.
    try {
        return QString::fromStdString(core::UnprotectSecret(stored));
    } catch (const std::exception&) {
        return QString::fromStdString(stored);
    }
}

} // namespace vantrel::setwright
