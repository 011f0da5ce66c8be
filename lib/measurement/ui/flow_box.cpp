/*
 * FlowBox places its child widgets left to right at their size hints, and starts a new line when
 * the next widget would pass the width. It reports a height for a given width so that parent
 * layouts can size it. arrange is the one routine used both to measure and to place the widgets.
 * RingSpinner draws a 270-degree arc that turns by 30 degrees every 50 ms while it is shown.
 */
#include "measurement/ui/flow_box.h"

#include <QEvent>
#include <QPainter>

FlowBox::FlowBox(int hSpacing, int vSpacing, QWidget* parent)
    : QWidget(parent), hSpacing_(hSpacing), vSpacing_(vSpacing) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FlowBox::addWidget(QWidget* widget) {
    widget->setParent(this);
    items_.append(widget);
    widget->show();
    updateGeometry();
}

// With apply false, the same pass only measures, so the reported height always matches the actual
// placement. Hidden widgets take no space. A line is broken only when x > 0, so a widget wider
// than the box still gets its own line, with its width capped by boundedTo.
int FlowBox::arrange(int width, bool apply) const {
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    for (QWidget* w : items_) {
        if (w->isHidden())
            continue;
        const QSize hint = w->sizeHint().boundedTo(QSize(std::max(1, width), QWIDGETSIZE_MAX));
        if (x > 0 && x + hint.width() > width) {
            x = 0;
            y += lineHeight + vSpacing_;
            lineHeight = 0;
        }
        if (apply)
            w->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + hSpacing_;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight;
}

int FlowBox::heightForWidth(int width) const {
    return arrange(width, false);
}

QSize FlowBox::sizeHint() const {
    int w = 0;
    for (QWidget* item : items_)
        w += item->sizeHint().width() + hSpacing_;
    return QSize(std::max(0, w - hSpacing_), heightForWidth(std::max(1, width())));
}

QSize FlowBox::minimumSizeHint() const {
    return QSize(0, heightForWidth(std::max(1, width())));
}

void FlowBox::resizeEvent(QResizeEvent*) {
    arrange(width(), true);
}

bool FlowBox::event(QEvent* event) {
    // A child's updateGeometry posts LayoutRequest to this widget. The children are placed again,
    // and the box's own hint is refreshed for its parent layout.
    if (event->type() == QEvent::LayoutRequest) {
        arrange(width(), true);
        updateGeometry();
    }
    return QWidget::event(event);
}

RingSpinner::RingSpinner(int side, const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {
    setFixedSize(side, side);
}

void RingSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max(1.5, width() / 8.0);
    p.setPen(QPen(color_, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree, and the negative start makes the arc turn
    // clockwise as angle_ grows. Insetting by the pen width keeps the stroke inside the widget.
    p.drawArc(QRectF(rect()).adjusted(pen, pen, -pen, -pen), -angle_ * 16, 270 * 16);
}

void RingSpinner::showEvent(QShowEvent*) {
    if (!timer_)
        timer_ = startTimer(50);
}

void RingSpinner::hideEvent(QHideEvent*) {
    // The timer is stopped while the spinner is hidden, so no repaints run, and showEvent starts a
    // new timer.
    if (timer_)
        killTimer(timer_);
    timer_ = 0;
}

void RingSpinner::timerEvent(QTimerEvent*) {
    angle_ = (angle_ + 30) % 360;
    update();
}
