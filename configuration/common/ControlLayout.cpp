#include "configuration/common/ControlLayout.h"

#include <QEvent>

#include <algorithm>
#include <climits>

namespace vantrel::configuration {

ControlLayout::ControlLayout(QWidget* container, int widthAdjustment, int heightAdjustment)
    : QObject(container), m_container(container), m_widthAdjustment(widthAdjustment),
      m_heightAdjustment(heightAdjustment) {
    int right = INT_MIN, left = INT_MAX, top = INT_MAX, bottom = INT_MIN;
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) {
            continue;
        }
        const QRect r = child->geometry();
        right = std::max(right, r.x() + r.width());
        left = std::min(left, r.x());
        top = std::min(top, r.y());
        bottom = std::max(bottom, r.y() + r.height());
    }
    if (left != INT_MAX) {
        m_right = right;
        m_left = left;
        m_top = top;
        m_bottom = bottom;
    }
    m_bounds = container->geometry();
    container->installEventFilter(this);
}

void ControlLayout::AddRow(std::initializer_list<QWidget*> controls) {
    for (QWidget* control : controls) {
        m_growing.emplace_back(control);
    }
}

void ControlLayout::AddColumn(std::initializer_list<QWidget*> controls) {
    for (QWidget* control : controls) {
        m_moving.emplace_back(control);
    }
}

bool ControlLayout::eventFilter(QObject* watched, QEvent* event) {
    // A resize that Arrange itself causes (a RowLayout putting its height back) arranges once more
    // through the event that follows, never from inside Arrange.
    if (watched == m_container && event->type() == QEvent::Resize && !m_arranging) {
        m_arranging = true;
        Arrange();
        m_arranging = false;
    }
    return false;
}

void ControlLayout::HorizontalStep() {
    const QMargins margins = m_container->contentsMargins();
    const int delta =
        m_container->width() - m_right - m_left - margins.left() - margins.right() + m_widthAdjustment;
    int right = m_right;
    bool any = false;
    for (auto& control : m_growing) {
        if (control) {
            control->resize(control->width() + delta, control->height());
        }
    }
    for (auto& control : m_moving) {
        if (control) {
            control->move(control->x() + delta, control->y());
        }
    }
    for (const auto* list : {&m_growing, &m_moving}) {
        for (const auto& control : *list) {
            if (control) {
                const int edge = control->x() + control->width();
                right = any ? std::max(right, edge) : edge;
                any = true;
            }
        }
    }
    m_right = right;
}

void ControlLayout::VerticalStep() {
    const QMargins margins = m_container->contentsMargins();
    const int delta =
        m_container->height() - m_bottom - m_top - margins.top() - margins.bottom() + m_heightAdjustment;
    int bottom = m_bottom;
    bool any = false;
    for (auto& control : m_growing) {
        if (control) {
            control->resize(control->width(), control->height() + delta);
        }
    }
    for (auto& control : m_moving) {
        if (control) {
            control->move(control->x(), control->y() + delta);
        }
    }
    for (const auto* list : {&m_growing, &m_moving}) {
        for (const auto& control : *list) {
            if (control) {
                const int edge = control->y() + control->height();
                bottom = any ? std::max(bottom, edge) : edge;
                any = true;
            }
        }
    }
    m_bottom = bottom;
}

void RowLayout::Arrange() {
    if (!m_container) {
        return;
    }
    if (m_container->height() != m_bounds.height()) {
        // Back to the designed height; the width step below is what the resize would arrange.
        m_arranging = true;
        m_container->resize(m_container->width(), m_bounds.height());
        m_arranging = false;
    }
    HorizontalStep();
    m_bounds = m_container->geometry();
}

void GridLayout::Arrange() {
    if (!m_container) {
        return;
    }
    HorizontalStep();
    VerticalStep();
    m_bounds = m_container->geometry();
}

} // namespace vantrel::configuration
