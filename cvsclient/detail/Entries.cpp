#include "cvsclient/detail/Entries.h"

#include <fstream>

namespace vantrel::cvs::detail {

std::optional<Entry> FindEntry(const std::string& folder, const std::string& name) {
    std::ifstream in(folder + "/CVS/Entries", std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string prefix = "/" + name + "/";
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string fields[4];
        std::size_t start = prefix.size();
        for (int i = 0; i < 4; ++i) {
            auto slash = line.find('/', start);
            fields[i] = line.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        return Entry{fields[0], fields[2], fields[3]};
    }
    return std::nullopt;
}

} // namespace vantrel::cvs::detail
