#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vantrel::framework::detail {

// Server paths the clean-up already found clean (nothing removed or repaired, within the length
// limits of their kind), so a path that the history touches again and again is cleaned once: the
// answer depends only on the path, its kind and the workspace layout, which an engine keeps for
// its run. Bounded: once full it starts over, so memory stays flat however long the history.
class CleanServerPaths {
public:
    static constexpr std::size_t DefaultCapacity = 16384;

    explicit CleanServerPaths(std::size_t capacity = DefaultCapacity) : m_capacity(capacity) {}

    bool Contains(std::string_view path, bool isFolder) const;
    void Add(std::string_view path, bool isFolder);
    std::size_t Size() const { return m_files.size() + m_folders.size(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using Set = std::unordered_set<std::string, Hash, std::equal_to<>>;

    std::size_t m_capacity;
    // Apart by kind: a path may be clean as a file and too long as a folder, whose limit is shorter.
    Set m_files;
    Set m_folders;
};

} // namespace vantrel::framework::detail
