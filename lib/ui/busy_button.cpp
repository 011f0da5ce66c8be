/*
 * A push button that, while busy, disables itself, hides its text and paints a spinning ring over
 * the normal button. A looping animation drives the ring's angle and triggers a repaint on each
 * step. The text is saved when busy starts and put back when it ends.
 */
#include "ui/busy_button.h"

#include <QPainter>
#include <QStyle>
#include <QVariantAnimation>

BusyButton::BusyButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), spin_(new QVariantAnimation(this)), text_(text) {
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(900);
    // A loop count of -1 repeats the 0–360 sweep every 900 ms until setBusy(false) stops it.
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toReal();
        update();
    });
}

void BusyButton::setBusy(bool busy) {
    if (busy_ == busy)
        return;
    busy_ = busy;
    if (busy) {
        // Saved at this point, not at construction, so a text set after construction is the one
        // restored.
        text_ = text();
        setText(QString());
        spin_->start();
    } else {
        spin_->stop();
        setText(text_);
    }
    setEnabled(!busy);
    // A busy filled button keeps its colour (the theme fades only really disabled buttons).
    setProperty("vpBusy", busy);
    // Unpolish and polish make the style sheet re-read the vpBusy property; setting a property
    // alone does not restyle.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void BusyButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (!busy_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal side = 20;
    const QRectF ring(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    const QColor ink = palette().color(QPalette::ButtonText);
    QColor track = ink;
    track.setAlphaF(0.3);
    p.setPen(QPen(track, 2.4));
    p.drawEllipse(ring);
    p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree. The arc spans 100°, and negating angle_ turns
    // its start clockwise as the animation advances.
    p.drawArc(ring, static_cast<int>(-angle_ * 16), 100 * 16);
}
