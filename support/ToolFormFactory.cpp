/*
 * Calls the stored function without the owner; an empty one gives null.
 */
#include "support/ToolFormFactory.h"

#include <QWidget>

namespace vantrel::support {

QWidget* ToolFormFactory::CreateForm(QWidget* /*owner*/) {
    return m_create ? m_create() : nullptr;
}

} // namespace vantrel::support
