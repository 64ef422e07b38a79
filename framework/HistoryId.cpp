#include "framework/HistoryId.h"

#include "platform/core/Uuid.h"

namespace vantrel::framework {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c - 'A' + 10;
}

} // namespace

HistoryId HistoryId::New() {
    const std::string text = core::NewUuid();
    Bytes bytes{};
    std::size_t index = 0;
    for (std::size_t i = 0; i + 1 < text.size() && index < bytes.size();) {
        if (text[i] == '-') {
            ++i;
            continue;
        }
        bytes[index++] = static_cast<std::uint8_t>(HexValue(text[i]) * 16 + HexValue(text[i + 1]));
        i += 2;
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
