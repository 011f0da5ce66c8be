/*
 * Draws icons in code. GlyphEngine is an icon engine that draws one Glyph on a 24 x 24 grid scaled
 * to the largest centred square of the target, in one fixed dark ink that is translucent when
 * disabled. glyphIcon hands a new engine to a QIcon. tintedPixmap renders any icon at device
 * resolution and then recolours every painted pixel, keeping its alpha.
 */
#include "core/widgets/glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace {

// Paints one glyph on a 24 x 24 design grid scaled into the target rectangle.
class GlyphEngine : public QIconEngine {
public:
    explicit GlyphEngine(Glyph glyph) : glyph_(glyph) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A 40 x 24 target gives side 24 and an x offset of 8, so the glyph stays square and
        // centred.
        const qreal side = qMin(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        // At side 48 one grid unit becomes 2 pixels, so the 2-unit pen draws 4 pixels wide.
        painter->scale(side / 24.0, side / 24.0);
        // The disabled ink is the same colour at alpha 90 of 255.
        const QColor ink = mode == QIcon::Disabled ? QColor(0x1A, 0x22, 0x33, 90) : QColor(0x1A, 0x22, 0x33);
        QPen pen(ink, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        switch (glyph_) {
        case Glyph::error:
            painter->drawEllipse(QPointF(12, 12), 9, 9);
            painter->drawLine(QPointF(12, 7.5), QPointF(12, 12.8));
            // The dot is filled with no outline, so the pen width does not enlarge it.
            painter->setPen(Qt::NoPen);
            painter->setBrush(ink);
            painter->drawEllipse(QPointF(12, 16.3), 1.25, 1.25);
            break;
        case Glyph::info:
            painter->drawEllipse(QPointF(12, 12), 9, 9);
            painter->drawLine(QPointF(12, 11), QPointF(12, 16.5));
            painter->setPen(Qt::NoPen);
            painter->setBrush(ink);
            painter->drawEllipse(QPointF(12, 7.7), 1.25, 1.25);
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
            painter->drawPath(tray);
            QPainterPath slot;
            slot.moveTo(3, 13);
            slot.lineTo(8, 13);
            slot.lineTo(9.5, 15.5);
            slot.lineTo(14.5, 15.5);
            slot.lineTo(16, 13);
            slot.lineTo(21, 13);
            painter->drawPath(slot);
            break;
        }
        case Glyph::search:
            painter->drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
            painter->drawLine(QPointF(15.4, 15.4), QPointF(20.5, 20.5));
            break;
        case Glyph::check:
            painter->drawEllipse(QPointF(12, 12), 9, 9);
            painter->drawPolyline(QPolygonF{QPointF(8, 12.3), QPointF(10.8, 15), QPointF(16.2, 9.3)});
            break;
        }
        painter->restore();
    }

    // Draws through paint on a transparent pixmap, so both the painted and the pixmap icon look
    // the same.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    // Each copy gets its own engine with the same glyph.
    QIconEngine* clone() const override { return new GlyphEngine(glyph_); }

private:
    Glyph glyph_;
};

} // namespace

QIcon glyphIcon(Glyph glyph) { return QIcon(new GlyphEngine(glyph)); }

QPixmap tintedPixmap(const QIcon& icon, const QSize& size, const QColor& color, qreal devicePixelRatio) {
    if (icon.isNull() || size.isEmpty())
        return {};
    // Ratios below 1 are raised to 1.
    const qreal dpr = qMax<qreal>(1.0, devicePixelRatio);
    // 16 x 16 at ratio 1.5 gives a 24 x 24 device pixmap.
    const QSize device = (QSizeF(size) * dpr).toSize();
    QPixmap pm(device);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        icon.paint(&p, QRect(QPoint(0, 0), device));
        // SourceIn keeps each pixel's alpha from the icon and takes the colour from the fill, so
        // antialiased edges stay smooth in the new colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(pm.rect(), color);
    }
    // The ratio makes the pixmap report the requested logical size again.
    pm.setDevicePixelRatio(dpr);
    return pm;
}
