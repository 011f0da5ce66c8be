/*
 * Draws an indeterminate progress strip by repainting on each value of a looping 0→1 animation and
 * turning that value into the position of a sliding bar. setActive, showEvent and hideEvent all
 * lead into syncAnimation, so the animation runs only while the strip is both active and visible.
 * An inactive strip paints nothing but keeps its fixed height.
 */
#include "ui/thin_progress.h"

#include "ui/vp.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr int kHeight = 2;
constexpr int kCycleMs = 1400;
} // namespace

ThinProgress::ThinProgress(bool active, QWidget* parent)
    : QWidget(parent), active_(active), animation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("thinProgress"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(kCycleMs);
    // A loop count of -1 repeats the 1400 ms cycle until stop() is called.
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ThinProgress::setActive(bool active) {
    if (active == active_)
        return;
    active_ = active;
    syncAnimation();
    update();
}

bool ThinProgress::isAnimating() const {
    return animation_->state() == QAbstractAnimation::Running;
}

QSize ThinProgress::sizeHint() const {
    return {100, kHeight};
}

void ThinProgress::syncAnimation() {
    // Hiding an active strip stops the loop, and showing it again restarts the loop from the start
    // value.
    const bool run = active_ && isVisible();
    if (run && !isAnimating())
        animation_->start();
    else if (!run && isAnimating())
        animation_->stop();
}

void ThinProgress::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncAnimation();
}

void ThinProgress::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    syncAnimation();
}

void ThinProgress::paintEvent(QPaintEvent*) {
    if (!active_)
        return;
    QPainter p(this);
    QColor track = VP::primary;
    track.setAlphaF(0.16f);
    p.fillRect(rect(), track);

    // A bar 35 % of the width sweeps from beyond the left edge to beyond the right edge, easing in
    // and out so that it reads as motion rather than a ticking block.
    const qreal t = animation_->currentValue().toReal();
    // Cubic ease-in-out: t = 0.25 gives 4·0.25³ = 0.0625.
    const qreal eased = t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
    const qreal w = width();
    const qreal barWidth = w * 0.35;
    // With w = 200 the bar is 70 wide. At t = 0 it sits at x = -70, just off the left edge, and at
    // t = 1 at x = 200, just off the right. At t = 0.25 it sits at -70 + 0.0625·270 ≈ -53.
    const qreal x = -barWidth + eased * (w + barWidth);
    p.fillRect(QRectF(x, 0, barWidth, height()), VP::primary);
}
