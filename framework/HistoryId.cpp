#include "framework/HistoryId.h"

#include "platform/core/Uuid.h"

#include <atomic>

namespace vantrel::framework {

namespace {

// One random half per process keeps ids of two runs apart; the counter half makes each id of a run
// unique without a system call per object (a history holds millions) and orders ids by creation,
// so maps keyed by them iterate the same way in every run.
const HistoryId::Bytes& ProcessHalf() {
    static const HistoryId::Bytes half = [] {
        HistoryId::Bytes bytes{};
        const std::string text = core::NewUuid();
        std::size_t index = 0;
        for (std::size_t i = 0; i + 1 < text.size() && index < 8;) {
            if (text[i] == '-') {
                ++i;
                continue;
            }
            bytes[index++] = static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16));
            i += 2;
        }
        return bytes;
    }();
    return half;
}

std::atomic<std::uint64_t> g_nextId{1};

} // namespace

HistoryId HistoryId::New() {
    Bytes bytes = ProcessHalf();
    const std::uint64_t serial = g_nextId.fetch_add(1, std::memory_order_relaxed);
    for (int i = 0; i < 8; ++i) {
        bytes[15 - i] = static_cast<std::uint8_t>(serial >> (8 * i));
    }
    return HistoryId(bytes);
}

std::string HistoryId::ToString() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += digits[m_bytes[i] >> 4];
        text += digits[m_bytes[i] & 0x0f];
    }
    return text;
}

} // namespace vantrel::framework
