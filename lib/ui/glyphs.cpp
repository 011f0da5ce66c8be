/*
 * Provides vector glyph icons and a tinting helper. glyphIcon wraps drawGlyph in a painted icon
 * that draws on the shared 24-unit grid with a 2-unit stroke in a dark default ink. tintedPixmap
 * renders any icon at device resolution, then replaces the colour of every painted pixel while
 * keeping its alpha, so one icon can be shown in any colour.
 */
#include "ui/glyphs.h"

#include "ui/line_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kInk{0x1A, 0x22, 0x33};

// Paints one glyph on the 24 x 24 icon grid (set up by the caller).
void drawGlyph(QPainter& p, Glyph glyph, const QColor& ink) {
    switch (glyph) {
    case Glyph::error:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7.5), QPointF(12, 12.8));
        // The dot is filled, not stroked. The changed pen and brush last only until drawOnIconGrid
        // restores the painter.
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(12, 16.3), 1.25, 1.25);
        break;
    case Glyph::info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(12, 7.7), 1.25, 1.25);
        break;
    case Glyph::inbox: {
        QPainterPath tray;
        tray.moveTo(3, 13);
        tray.lineTo(5.8, 5.5);
        tray.lineTo(18.2, 5.5);
        tray.lineTo(21, 13);
        tray.lineTo(21, 18.5);
        tray.lineTo(3, 18.5);
        tray.closeSubpath();
        p.drawPath(tray);
        QPainterPath slot;
        slot.moveTo(3, 13);
        slot.lineTo(8, 13);
        slot.lineTo(9.5, 15.5);
        slot.lineTo(14.5, 15.5);
        slot.lineTo(16, 13);
        slot.lineTo(21, 13);
        p.drawPath(slot);
        break;
    }
    case Glyph::search:
        p.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
        p.drawLine(QPointF(15.4, 15.4), QPointF(20.5, 20.5));
        break;
    case Glyph::check:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawPolyline(QPolygonF{QPointF(8, 12.3), QPointF(10.8, 15), QPointF(16.2, 9.3)});
        break;
    }
}

} // namespace

QIcon glyphIcon(Glyph glyph) {
    return paintedIcon(
        [glyph](QPainter& p, const QRectF& box, const QColor& ink) {
            // Passing the icon engine's ink through lets a disabled icon's faded colour reach
            // every stroke.
            drawOnIconGrid(p, box, ink, 2.0, [&] { drawGlyph(p, glyph, ink); });
        },
        kInk);
}

QPixmap tintedPixmap(const QIcon& icon, const QSize& size, const QColor& color, qreal devicePixelRatio) {
    if (icon.isNull() || size.isEmpty())
        return {};
    // A ratio below 1 is treated as 1. For example, 18×18 at 1.5 gives a 27×27 device pixmap.
    const qreal dpr = qMax<qreal>(1.0, devicePixelRatio);
    const QSize device = (QSizeF(size) * dpr).toSize();
    QPixmap pm(device);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        icon.paint(&p, QRect(QPoint(0, 0), device));
        // SourceIn keeps the fill only where the icon left alpha, so the result is a one-colour
        // silhouette that keeps the icon's antialiased edges.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(pm.rect(), color);
    }
    // Set after painting, so the icon fills the whole device rect; the pixmap then shows at its
    // logical size.
    pm.setDevicePixelRatio(dpr);
    return pm;
}
