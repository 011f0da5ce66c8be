/*
 * Paints a flat rounded box in the skeleton colour. The height is always fixed, and the width is
 * either fixed or left to expand. Negative sizes and radii are clamped to zero.
 */
#include "ui/skeleton_box.h"

#include "ui/vp.h"

#include <QPainter>

SkeletonBox::SkeletonBox(std::optional<int> width, int height, int radius, QWidget* parent)
    : QWidget(parent), width_(width ? std::optional<int>(qMax(0, *width)) : std::nullopt),
      height_(qMax(0, height)), radius_(qMax(0, radius)) {
    setObjectName(QStringLiteral("skeletonBox"));
    setFixedHeight(height_);
    if (width_) {
        setFixedWidth(*width_);
    } else {
        setMinimumWidth(0);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

QSize SkeletonBox::sizeHint() const {
    // Without a fixed width, 120 px serves only as the preferred width.
    return {width_.value_or(120), height_};
}

void SkeletonBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(VP::skeleton);
    // The radius is capped at half the shorter side. For example, a 10 px high box with radius 8
    // draws with radius 5.
    const qreal r = qMin<qreal>(radius_, qMin(width(), height()) / 2.0);
    p.drawRoundedRect(QRectF(rect()), r, r);
}
