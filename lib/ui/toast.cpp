/*
 * Shows one transient notification card at a time over a window's top-right corner. Toast::show
 * discards the card held in a function-local static pointer, then creates a ToastCard as a child
 * of the top-level window. The card slides in and fades with a single 0→1 animation and closes on
 * a single-shot timer or a click. On close, a callback clears the static pointer and deletes the
 * card. The card follows the window's resizes and paints its shadow, border, badge, icon and text
 * itself under one opacity.
 */
#include "ui/toast.h"

#include "ui/line_icons.h"
#include "ui/theme.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace {

constexpr int kEdge = 22;      // distance of the card from the top and right edges
constexpr int kMaxWidth = 420; // widest card
constexpr int kPadX = 14;
constexpr int kPadY = 12;
// The text column starts kPadX + kBadge + kGap = 54 px from the card's left edge.
constexpr int kBadge = 30;
constexpr int kToastIcon = 18;
constexpr int kGap = 10;
// Room around the card for its shadow (black 12 %, 6 down, blur 18).
constexpr int kShadowSide = 18;
constexpr int kShadowTop = 12;
constexpr int kShadowBottom = 26;
constexpr int kShadowOffset = 6;
constexpr int kShadowBlur = 18;

// Success and error get their own icons; info, and any other value, falls through to infoCircle.
LineIcon iconOf(ToastType type) {
    switch (type) {
    case ToastType::success:
        return LineIcon::checkCircle;
    case ToastType::error:
        return LineIcon::alertCircle;
    case ToastType::info:
        break;
    }
    return LineIcon::infoCircle;
}

// One card. It paints everything itself so that the fade covers text, badge and shadow alike.
class ToastCard : public QWidget {
public:
    ToastCard(QWidget* window, QString text, ToastType type, std::function<void(ToastCard*)> onClose)
        : QWidget(window), text_(std::move(text)), type_(type), onClose_(std::move(onClose)) {
        setObjectName(QStringLiteral("toast"));
        // The text and type are exposed as dynamic properties, readable from the widget that
        // Toast::current() returns.
        setProperty("text", text_);
        setProperty("toastType", static_cast<int>(type_));
        // The widget is larger than the card so it can hold the shadow, and the translucent
        // background keeps that margin see-through.
        setAttribute(Qt::WA_TranslucentBackground);
        setCursor(Qt::PointingHandCursor);
        font_ = VP::font(14, QFont::DemiBold);

        anim_.setParent(this);
        anim_.setStartValue(0.0);
        anim_.setEndValue(1.0);
        anim_.setDuration(Toast::animationMs);
        anim_.setEasingCurve(QEasingCurve::OutCubic);
        // Every animation step moves and repaints the card, because progress_ drives both the
        // slide offset in place() and the painter opacity.
        QObject::connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            progress_ = v.toReal();
            place();
            update();
        });
        // A finish ends the card only while closing; the forward slide-in reaching 1 does nothing.
        QObject::connect(&anim_, &QVariantAnimation::finished, this, [this] {
            if (closing_)
                finishClose();
        });

        timer_.setParent(this);
        timer_.setObjectName(QStringLiteral("toast-timer"));
        timer_.setSingleShot(true);
        timer_.setInterval(Toast::durationMs);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { closeAnimated(); });

        // Resizes of the window reach eventFilter, which keeps the card anchored to the right
        // edge.
        window->installEventFilter(this);
    }

    // First shown: slide in and start the 3-second timer.
    void start() {
        place();
        show();
        raise();
        anim_.setDirection(QAbstractAnimation::Forward);
        anim_.start();
        timer_.start();
    }

    // Removed by a newer toast: gone at once, no animation, no close callback.
    void discard() {
        timer_.stop();
        anim_.stop();
        // With the callback cleared, finishClose calls nothing. This card therefore cannot clear
        // currentCard, which now holds the newer card or null.
        onClose_ = nullptr;
        hide();
        deleteLater();
    }

    void closeAnimated() {
        // A click during the fade-out, or the timer after a click, does not restart the close.
        if (closing_)
            return;
        closing_ = true;
        timer_.stop();
        if (!isVisible()) {
            finishClose();
            return;
        }
        // Reverse from wherever the card is now (also in the middle of sliding in).
        anim_.setDirection(QAbstractAnimation::Backward);
        // If the slide-in is still running, flipping the direction alone sends it back towards 0
        // from its current value. Otherwise the stopped animation starts backward from 1.
        if (anim_.state() != QAbstractAnimation::Running)
            anim_.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        return QWidget::eventFilter(watched, event);
    }

    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        closeAnimated();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setOpacity(progress_);
        const QRectF card = cardRect();
        const QColor kind = Toast::color(type_);

        // Soft shadow: stacked rounded rectangles, fading outwards.
        p.setPen(Qt::NoPen);
        const int steps = 9;
        for (int i = steps; i >= 1; --i) {
            // Nine layers are drawn outermost first. At i = 9 a layer spreads 9 px with alpha ≈
            // 0.0024; at i = 1 it spreads 1 px with alpha ≈ 0.021. The overlap gives a shadow that
            // is darkest near the card.
            const qreal spread = kShadowBlur * i / steps / 2.0;
            QColor c(0, 0, 0);
            c.setAlphaF(0.12 / steps * 1.6 * (1.0 - qreal(i - 1) / steps));
            p.setBrush(c);
            const QRectF r = card.translated(0, kShadowOffset).adjusted(-spread, -spread, spread, spread);
            p.drawRoundedRect(r, 12 + spread, 12 + spread);
        }

        QColor border = kind;
        border.setAlphaF(0.35);
        p.setBrush(Qt::white);
        p.setPen(QPen(border, 1.0));
        p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

        const QRectF badge(card.left() + kPadX, card.top() + (card.height() - kBadge) / 2.0, kBadge, kBadge);
        QColor tint = kind;
        tint.setAlphaF(0.13);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawEllipse(badge);
        const QRectF icon(badge.center() - QPointF(kToastIcon / 2.0, kToastIcon / 2.0),
                          QSizeF(kToastIcon, kToastIcon));
        paintLineIcon(p, icon, iconOf(type_), kind);

        p.setPen(VP::text);
        p.setFont(font_);
        p.drawText(textRect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    int textWidthLimit() const {
        // The card is at most 420 and at least 160 wide, and otherwise the window width less 22 on
        // each side. A 300-wide window gives a 256-wide card and a 208-wide text column. Without a
        // parent, 420 is used.
        const int windowRoom = parentWidget() ? parentWidget()->width() - 2 * kEdge : kMaxWidth;
        const int cardWidth = std::max(160, std::min(kMaxWidth, windowRoom));
        return cardWidth - 2 * kPadX - kBadge - kGap;
    }

    QSize cardSize() const {
        const QFontMetrics fm(font_);
        // The 10000-high rectangle leaves the height effectively unbounded, so the wrapped text is
        // measured at its full height. The card's height is at least the badge.
        const QRect bounds = fm.boundingRect(QRect(0, 0, textWidthLimit(), 10000), Qt::TextWordWrap, text_);
        const int w = 2 * kPadX + kBadge + kGap + bounds.width() + 2;
        const int h = std::max(kBadge, bounds.height()) + 2 * kPadY;
        return {w, h};
    }

    QRectF cardRect() const { return QRectF(QPointF(kShadowSide, kShadowTop), QSizeF(cardSize())); }

    QRectF textRect() const {
        const QRectF card = cardRect();
        const qreal left = card.left() + kPadX + kBadge + kGap;
        return QRectF(left, card.top() + kPadY, card.right() - kPadX - left + 2, card.height() - 2 * kPadY);
    }

    void place() {
        QWidget* window = parentWidget();
        if (!window)
            return;
        const QSize card = cardSize();
        // The card slides by up to 35 % of its width. At progress 0, a 300-wide card sits 105 px
        // right of where it comes to rest; at 1 it rests 22 px from the window's right edge.
        const int slide = static_cast<int>((1.0 - progress_) * 0.35 * card.width());
        const int x = window->width() - kEdge - card.width() - kShadowSide + slide;
        // The widget starts kShadowTop above the card, so the card's top lands kEdge below the
        // window top; the widget is grown by the shadow margins on each side.
        setGeometry(x, kEdge - kShadowTop, card.width() + 2 * kShadowSide,
                    card.height() + kShadowTop + kShadowBottom);
    }

    void finishClose() {
        // The callback is moved out before it is called, so a second call finds it empty and the
        // card is released only once.
        auto cb = std::move(onClose_);
        onClose_ = nullptr;
        if (cb)
            cb(this);
    }

    QString text_;
    ToastType type_;
    std::function<void(ToastCard*)> onClose_;
    QFont font_;
    QVariantAnimation anim_;
    QTimer timer_;
    bool closing_ = false;
    qreal progress_ = 0.0;
};

// A QPointer turns null by itself once the card it points to is deleted.
QPointer<ToastCard>& currentCard() {
    static QPointer<ToastCard> card;
    return card;
}

} // namespace

QColor Toast::color(ToastType type) {
    switch (type) {
    case ToastType::success:
        return VP::success;
    case ToastType::error:
        return VP::error;
    case ToastType::info:
        break;
    }
    return VP::primary;
}

void Toast::show(QWidget* anyWidgetInWindow, const QString& text, ToastType type) {
    if (!anyWidgetInWindow)
        return;
    QWidget* window = anyWidgetInWindow->window();
    if (!window)
        return;
    if (ToastCard* old = currentCard().data()) {
        currentCard() = nullptr;
        old->discard();
    }
    auto* card = new ToastCard(window, text, type, [](ToastCard* self) {
        // The identity check stops an older card's late close from clearing the entry of a newer
        // card.
        if (currentCard().data() == self)
            currentCard() = nullptr;
        self->hide();
        self->deleteLater();
    });
    currentCard() = card;
    card->start();
}

QWidget* Toast::current() {
    return currentCard().data();
}
