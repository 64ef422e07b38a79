/*
 * Makes random UUIDs through libuuid and checks the text form by length, dash positions and hex
 * digits, not the version or variant bits.
 */
#include "platform/core/Uuid.h"

#include <uuid.h>

namespace vantrel::core {

std::string NewUuid() {
    uuid_t id;
    uuid_generate_random(id);
    // 36 characters and the terminating NUL.
    char text[37];
    uuid_unparse_lower(id, text);
    return text;
}

bool IsUuid(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace vantrel::core
