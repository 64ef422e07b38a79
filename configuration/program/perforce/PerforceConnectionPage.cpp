/*
 * Builds the page's field list and reads its port box strictly, so that one value, 0, stands for
 * every text that is not a usable port.
 */
#include "configuration/program/perforce/PerforceConnectionPage.h"

#include <charconv>

namespace vantrel::setwright {

PerforceConnectionPage::PerforceConnectionPage()
    : ServerConnectionPage({"Depot:",
                            DepotElement,
                            "ChooseDepot",
                            ChooserTitle,
                            DefaultPort,
                            {{"Client (workspace):", ClientElement}},
                            {ServerElement, PortElement, ClientElement, DepotElement, WorkingDirectoryElement,
                             DownloadCacheElement, UserElement, PasswordElement}}) {}

std::uint16_t PerforceConnectionPage::ParsePort(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return 0;
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    std::uint16_t port = 0;
    const auto [stop, error] = std::from_chars(begin, end, port);
    // from_chars fails on a sign or on a number past 65535, and the test of stop catches trailing
    // text: " 1666 " gives 1666, while "1666x", "-1" and "70000" give 0.
    return error == std::errc() && stop == end ? port : 0;
}

} // namespace vantrel::setwright
