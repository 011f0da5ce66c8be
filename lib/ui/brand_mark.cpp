/*
 * Draws the brand mark and sizes the widget to fit it. The widget takes a square of the mark's
 * size, rounded up to whole pixels, and hands painting to the static paintMark, which can draw on
 * any painter at any position.
 */
#include "ui/brand_mark.h"

#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

BrandMark::BrandMark(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
    // Rounded up, so a size of 40.5 gets a 41 px square and the mark is never clipped.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize BrandMark::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void BrandMark::paintMark(QPainter& painter, const QPointF& topLeft, qreal size) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF square(topLeft, QSizeF(size, size));
    const qreal radius = size * 0.25;
    painter.setPen(Qt::NoPen);
    painter.setBrush(VP::brandGradient(square));
    painter.drawRoundedRect(square, radius, radius);

    // The letter is laid out at 100 px and scaled, so that fractional sizes stay exact.
    constexpr qreal base = 100.0;
    QFont f = VP::font(static_cast<int>(base), QFont::Black);
    QPainterPath letter;
    letter.addText(0, 0, f, QStringLiteral("V"));
    const QRectF glyph = letter.boundingRect();
    // At size 40 the scale is 40 × 0.62 / 100 = 0.248.
    const qreal scale = size * 0.62 / base;
    // Transforms apply to the path last-first: the glyph centre goes to the origin, is scaled,
    // then moves to the square's centre.
    painter.translate(square.center());
    painter.scale(scale, scale);
    painter.translate(-glyph.center());
    painter.setBrush(Qt::white);
    painter.drawPath(letter);
    painter.restore();
}

void BrandMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintMark(p, QPointF(0, 0), size_);
}
