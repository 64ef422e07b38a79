#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

namespace vantrel::configuration {

// Keeps a form designed at a fixed size usable at any size: controls registered with AddRow grow
// with the container, those registered with AddColumn follow its right (and, for a GridLayout,
// bottom) edge, so that the right gap of the content equals its left gap corrected by the margins
// and the adjustment. The edges of the container's children are measured when the layout is made;
// Arrange runs once when the form has registered its controls and again on every resize of the
// container. Arranging twice at one size changes nothing.
class ControlLayout : public QObject {
    Q_OBJECT
public:
    ControlLayout(QWidget* container, int widthAdjustment, int heightAdjustment);

    void AddRow(std::initializer_list<QWidget*> controls);
    void AddColumn(std::initializer_list<QWidget*> controls);

    // The base arranges nothing; RowLayout and GridLayout supply the step.
    virtual void Arrange() {}

    QWidget* Container() const { return m_container; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    void HorizontalStep();
    void VerticalStep();

    QPointer<QWidget> m_container;
    int m_widthAdjustment;
    int m_heightAdjustment;
    int m_right = 0, m_left = 0, m_top = 0, m_bottom = 0;
    QRect m_bounds;
    std::vector<QPointer<QWidget>> m_growing;
    std::vector<QPointer<QWidget>> m_moving;
    bool m_arranging = false;
};

// Grows in width only, and keeps the container at the height it had when last arranged.
class RowLayout : public ControlLayout {
    Q_OBJECT
public:
    RowLayout(QWidget* container, int widthAdjustment) : ControlLayout(container, widthAdjustment, 0) {}
    void Arrange() override;
};

// Grows in width and height.
class GridLayout : public ControlLayout {
    Q_OBJECT
public:
    using ControlLayout::ControlLayout;
    void Arrange() override;
};

} // namespace vantrel::configuration
