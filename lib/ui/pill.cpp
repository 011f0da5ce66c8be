/*
 * Draws a rounded label whose geometry comes from the font, the compact flag, the icon and the
 * text. sizeHint adds padding, the icon block and the text width; pillRect clamps that to the
 * widget; shownText elides the text to whatever width is left. Setters that can change the size
 * call refresh to recompute geometry and repaint, while a colour change only repaints. The tool
 * tip shows the full text only when it is shortened.
 */
#include "ui/pill.h"

#include "ui/elided_label.h"
#include "ui/glyphs.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

Pill::Pill(const QString& text, const QColor& color, const QIcon& icon, bool compact, QWidget* parent)
    : QWidget(parent), text_(text), color_(color), icon_(icon), compact_(compact) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void Pill::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    refresh();
}

void Pill::setColor(const QColor& color) {
    color_ = color;
    update();
}

void Pill::setIcon(const QIcon& icon) {
    icon_ = icon;
    refresh();
}

void Pill::setCompact(bool compact) {
    if (compact == compact_)
        return;
    compact_ = compact;
    refresh();
}

void Pill::refresh() {
    updateGeometry();
    update();
}

QFont Pill::pillFont() const {
    QFont f = font();
    f.setPixelSize(compact_ ? 11 : 12);
    f.setWeight(QFont::DemiBold);
    return f;
}

int Pill::iconBlock() const {
    // Icon width plus a gap only when there is text to separate. Non-compact with text: 14 + 4 =
    // 18; icon only: 14; no icon: 0.
    return icon_.isNull() ? 0 : iconSide() + (text_.isEmpty() ? 0 : iconGap());
}

QSize Pill::sizeHint() const {
    const QFontMetrics fm(pillFont());
    const int h = qMax(fm.height(), icon_.isNull() ? 0 : iconSide()) + 2 * vPad();
    const int w = 2 * hPad() + iconBlock() + textWidth();
    // The width is never less than the height, so a pill with little or no text still draws as a
    // circle.
    return {qMax(w, h), h};
}

QSize Pill::minimumSizeHint() const {
    const QFontMetrics fm(pillFont());
    const QSize full = sizeHint();
    // The narrowest useful pill holds the padding, the icon and a lone ellipsis.
    const int shortest =
        2 * hPad() + iconBlock() + (text_.isEmpty() ? 0 : fm.horizontalAdvance(QStringLiteral("…")));
    // Clamped so it never exceeds the full hint and never drops below the height.
    return {qMin(full.width(), qMax(shortest, full.height())), full.height()};
}

QRect Pill::pillRect() const {
    const QSize hint = sizeHint();
    const int w = qMin(hint.width(), width());
    const int h = qMin(hint.height(), height());
    // Left-aligned and centred vertically; any extra width or height around it stays empty.
    return QRect(0, (height() - h) / 2, w, h);
}

int Pill::textWidth() const {
    // Rounded up: a width rounded down would make the full text look one pixel too wide to fit.
    return static_cast<int>(std::ceil(QFontMetricsF(pillFont()).horizontalAdvance(text_)));
}

QString Pill::shownText() const {
    const int room = pillRect().width() - 2 * hPad() - iconBlock();
    if (textWidth() <= room)
        return text_;
    // qMax keeps the width at zero or above when padding and icon already fill the pill.
    return QFontMetrics(pillFont()).elidedText(text_, Qt::ElideRight, qMax(0, room));
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = pillRect();
    // Nothing is painted when the widget has no width or height.
    if (r.isEmpty())
        return;
    QColor tint = color_;
    tint.setAlphaF(0.12f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    // A radius of half the height gives fully round ends.
    const qreal radius = r.height() / 2.0;
    p.drawRoundedRect(QRectF(r), radius, radius);

    int x = r.x() + hPad();
    if (!icon_.isNull()) {
        const QPixmap pm = tintedPixmap(icon_, QSize(iconSide(), iconSide()), color_, devicePixelRatioF());
        p.drawPixmap(x, r.y() + (r.height() - iconSide()) / 2, pm);
        x += iconBlock();
    }
    const QString shown = shownText();
    if (shown.isEmpty())
        return;
    p.setFont(pillFont());
    p.setPen(color_);
    // QRect::right() is left + width - 1, hence the + 1, so the text runs up to the right padding.
    const QRect textRect(x, r.y(), r.right() - hPad() - x + 1, r.height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void Pill::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        refresh();
    QWidget::changeEvent(event);
}

bool Pill::event(QEvent* event) {
    // A shortened pill shows its whole text as a tool tip (unless the owner set a tool tip of its own).
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Otherwise any tool tip still open is hidden; returning true consumes the event in both
        // cases.
        if (shownText() != text_)
            QToolTip::showText(help->globalPos(), plainTextToolTip(text_), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
