/*
 * Draws a single line of text without painting any background, so the control beneath stays
 * visible. The setters store their value and request a repaint; paintEvent then measures the text,
 * lets TextOrigin place it and draws it there.
 */
#include "configuration/common/TransparentLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace vantrel::configuration {

TransparentLabel::TransparentLabel(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // Mouse events go to the widget below instead of this one.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void TransparentLabel::SetText(const QString& text) {
    m_text = text;
    update();
}

void TransparentLabel::SetFont(const QFont& font) {
    setFont(font);
    update();
}

void TransparentLabel::SetRightToLeft(bool rightToLeft) {
    m_rightToLeft = rightToLeft;
    update();
}

void TransparentLabel::SetAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

// For a 200 by 20 box and 60 by 14 text, centering both ways gives (70, 3). Text larger than the
// box gives negative offsets, so centered text is cut on both sides.
QPoint TransparentLabel::TextOrigin(QSize box, QSize text, Qt::Alignment alignment, bool rightToLeft) {
    int y = 0;
    if (alignment & Qt::AlignVCenter) {
        y = (box.height() - text.height()) / 2;
    } else if (alignment & Qt::AlignBottom) {
        y = box.height() - text.height();
    }
    const int farEdge = box.width() - text.width();
    // Right-to-left mirrors the sides: left-aligned text starts at the far edge, 140 in that
    // example, and right-aligned text at -1.
    int x = rightToLeft ? farEdge : -1;
    if (alignment & Qt::AlignHCenter) {
        x = (box.width() - text.width()) / 2;
    } else if (alignment & Qt::AlignRight) {
        x = rightToLeft ? -1 : farEdge;
    }
    return {x, y};
}

void TransparentLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    const QSize textSize(metrics.horizontalAdvance(m_text), metrics.height());
    const QPoint origin = TextOrigin(size(), textSize, m_alignment, m_rightToLeft);
    // The rectangle already holds the final position, so the text is drawn at its top left without
    // aligning it again.
    painter.drawText(QRect(origin, textSize), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_text);
}

} // namespace vantrel::configuration
