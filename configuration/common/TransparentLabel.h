#pragma once

#include <QString>
#include <QWidget>

namespace vantrel::configuration {

// Text drawn over another control (the run page's progress bar): no background, no focus, and the
// mouse passes through to what lies below.
class TransparentLabel : public QWidget {
    Q_OBJECT
public:
    explicit TransparentLabel(QWidget* parent = nullptr);

    QString Text() const { return m_text; }
    void SetText(const QString& text);
    void SetFont(const QFont& font);
    bool RightToLeft() const { return m_rightToLeft; }
    void SetRightToLeft(bool rightToLeft);
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment alignment);

    // Where the text's top left corner goes in a box of the given size.
    static QPoint TextOrigin(QSize box, QSize text, Qt::Alignment alignment, bool rightToLeft);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    bool m_rightToLeft = false;
    Qt::Alignment m_alignment = Qt::AlignTop | Qt::AlignLeft;
};

} // namespace vantrel::configuration
