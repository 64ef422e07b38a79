#pragma once

#include <functional>

class QWidget;

namespace vantrel::support {

// Makes the window of one tool; the registry holds one per tool name.
class ToolFormFactory {
public:
    using Create = std::function<QWidget*()>;

    explicit ToolFormFactory(Create create = {}) : m_create(std::move(create)) {}
    virtual ~ToolFormFactory() = default;

    // A new window of the tool, or nothing when none can be made. The owner is the main window.
    virtual QWidget* CreateForm(QWidget* owner);

private:
    Create m_create;
};

} // namespace vantrel::support
