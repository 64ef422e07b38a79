#include "platform/toolkit/EventArgs.h"

namespace vantrel::toolkit {

std::string MigrationEventArgs::ExceptionMessage() const {
    if (!m_exception) {
        return {};
    }
    try {
        std::rethrow_exception(m_exception);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

} // namespace vantrel::toolkit
