/*
 * Paints the application's white rounded panels and hosts one replaceable child inside a padded
 * vertical layout. VpCard paints itself through vpCardDecoration(16). CardDecoration can also
 * express the same fill, border and radius as style-sheet text.
 */
#include "ui/vp_card.h"

#include "ui/vp.h"

#include <QPainter>
#include <QVBoxLayout>

void CardDecoration::paint(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal half = borderWidth / 2.0;
    const QRectF r = rect.adjusted(half, half, -half, -half);
    // The radius is capped at half the shorter side. A 20-high rectangle with a 1 px border
    // becomes 19 high, so a radius of 16 shrinks to 9.5.
    const qreal rad = qMax<qreal>(0, qMin(radius, qMin(r.width(), r.height()) / 2.0));
    painter.setBrush(fill);
    // A border of zero width or full transparency draws no outline.
    if (borderWidth > 0 && border.alpha() > 0)
        painter.setPen(QPen(border, borderWidth));
    else
        painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(r, rad, rad);
    painter.restore();
}

QString CardDecoration::styleSheet() const {
    return QStringLiteral("background-color: %1; border: %2px solid %3; border-radius: %4px;")
        .arg(fill.name(QColor::HexArgb))
        .arg(borderWidth)
        .arg(border.name(QColor::HexArgb))
        .arg(radius);
}

CardDecoration vpCardDecoration(qreal radius) {
    return CardDecoration{VP::white, VP::divider, 1, radius};
}

VpCard::VpCard(QWidget* child, int padding, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), padding_(qMax(0, padding)) {
    setObjectName(QStringLiteral("vpCard"));
    layout_->setContentsMargins(padding_, padding_, padding_, padding_);
    layout_->setSpacing(0);
    setChild(child);
}

void VpCard::setChild(QWidget* child) {
    if (child_ == child)
        return;
    if (child_) {
        layout_->removeWidget(child_);
        // The old child is hidden first, so it does not stay on screen until the deferred deletion
        // runs.
        child_->hide();
        child_->deleteLater();
    }
    child_ = child;
    if (child)
        layout_->addWidget(child);
}

void VpCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    vpCardDecoration(16).paint(p, QRectF(rect()));
}
