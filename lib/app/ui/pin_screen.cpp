/*
 * Builds the lock page: a scrollable column with a padlock badge, a heading, a status line, the
 * PIN dots and a 3-by-4 keypad, all over a painted brand gradient. Keypad clicks and the
 * keyboard's digit, Backspace and Delete keys all feed addDigit and backspace. These edit the
 * typed digits_ string and call refresh, which redraws the dots and the status line. From the
 * fourth digit on, each digit asks Lock to verify the whole string; a match sets done_, which
 * freezes all later input, and emits unlocked. A sixth digit that still fails clears the entry and
 * shows the wrong-PIN message in yellow until the next digit.
 */
#include "app/ui/pin_screen.h"

#include "core/lock.h"
#include "l10n/l10n.h"
#include "ui/line_icons.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The keypad's fixed width; the gap between key columns is derived from it and kKey in the
// constructor.
constexpr int kKeypadWidth = 280;
constexpr int kKey = 72;
constexpr int kRowGap = 16;
// Colour of the status line while a message such as the wrong-PIN notice is shown.
const QColor kMessageYellow{0xFD, 0xE0, 0x47};

// White at the given opacity from 0 to 1; used for key rings, key fills and the faint empty dots.
QColor whiteAt(qreal alpha) {
    QColor c(Qt::white);
    c.setAlphaF(alpha);
    return c;
}

// One round key of the keypad: a thin white ring with white content.
class PinKey : public QAbstractButton {
public:
    // A digit key: the digit is the button text, which paintEvent draws when there is no icon.
    PinKey(const QString& digit, QWidget* parent) : QAbstractButton(parent) {
        setText(digit);
        setup();
    }
    // An icon key: setting icon_ makes paintEvent draw the line icon instead of the text.
    explicit PinKey(LineIcon icon, QWidget* parent) : QAbstractButton(parent), icon_(icon) { setup(); }

    QSize sizeHint() const override { return {kKey, kKey}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        // Inset by one pixel so the 1.2-wide ring pen stays inside the widget instead of being
        // clipped at its edge.
        const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(whiteAt(0.38), 1.2));
        // A pressed key's fill wins over the hover fill; a key that is neither pressed nor hovered
        // is left unfilled.
        p.setBrush(isDown() ? whiteAt(0.22) : underMouse() ? whiteAt(0.12) : QColor(Qt::transparent));
        p.drawEllipse(circle);
        if (icon_) {
            // The icon is drawn in a 26 by 26 square centred on the circle, the same size as the
            // digit font.
            const qreal s = 26;
            paintLineIcon(p, QRectF(circle.center() - QPointF(s / 2, s / 2), QSizeF(s, s)), *icon_,
                          Qt::white);
        } else {
            p.setPen(Qt::white);
            p.setFont(VP::font(26, QFont::Medium));
            p.drawText(rect(), Qt::AlignCenter, text());
        }
    }
    // The fill depends on underMouse, so entering or leaving must schedule a repaint for the hover
    // shade to appear or go away.
    void enterEvent(QEnterEvent* e) override {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }

private:
    void setup() {
        setFixedSize(kKey, kKey);
        setCursor(Qt::PointingHandCursor);
        // The page keeps the keyboard focus so that typed digits reach it.
        setFocusPolicy(Qt::NoFocus);
        // WA_Hover makes the widget receive hover changes, which the underMouse check in
        // paintEvent relies on.
        setAttribute(Qt::WA_Hover);
    }

    std::optional<LineIcon> icon_;
};

} // namespace

// The row of six dots: filled white for typed digits, faint for the rest.
class PinDots : public QWidget {
public:
    explicit PinDots(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pin-dots"));
        // With six dots of 16 and gaps of 16 the width is 6*16 + 5*16 + 4 = 180 and the height 20;
        // the extra 4 is a 2-pixel margin on each side for the antialiased edges.
        setFixedSize(kCount * kDot + (kCount - 1) * kGap + 4, kDot + 4);
    }
    // Not clamped: a count above the number of dots fills all of them, and zero or less fills
    // none.
    void setFilled(int n) {
        filled_ = n;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        for (int i = 0; i < kCount; ++i) {
            // Dot i starts at x = 2 + i * 32; for example the third dot (i = 2) starts at x = 66.
            const QRectF dot(2 + i * (kDot + kGap), 2, kDot, kDot);
            p.setPen(QPen(whiteAt(0.54), 1.2));
            p.setBrush(i < filled_ ? QColor(Qt::white) : whiteAt(0.24));
            // Shrunk by 0.6 on each side so the 1.2-wide pen lies inside the dot's square.
            p.drawEllipse(dot.adjusted(0.6, 0.6, -0.6, -0.6));
        }
    }

private:
    static constexpr int kCount = PinLockScreen::maxDigits;
    static constexpr int kDot = 16;
    static constexpr int kGap = 16;
    int filled_ = 0;
};

PinLockScreen::PinLockScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pin-screen"));
    // StrongFocus lets the page itself hold keyboard focus; the keys take none, so digit presses
    // always arrive in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable scroll widget lets the content stretch to the viewport, and on a window too
    // short for the column the keypad scrolls instead of being cut off.
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setObjectName(QStringLiteral("pin-scroll"));
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea#pin-scroll, QWidget#pin-content { background: transparent; }"
                       "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 90); }"
                       "QScrollBar::handle:vertical:hover { background: rgba(255, 255, 255, 140); }"));
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("pin-content"));
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(0);
    // This stretch and the one after the keypad keep the column vertically centred.
    column->addStretch(1);

    auto* lockIcon = new QLabel(content);
    // The pixmap is rendered at the widget's device pixel ratio so the padlock stays sharp on
    // high-density screens.
    lockIcon->setPixmap(lineIcon(LineIcon::padlock, Qt::white).pixmap(QSize(44, 44), devicePixelRatioF()));
    lockIcon->setFixedSize(76, 76);
    lockIcon->setAlignment(Qt::AlignCenter);
    // A radius of 38 is half of the 76-pixel square, which makes the badge a circle.
    lockIcon->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 36); border-radius: 38px;"));
    column->addWidget(lockIcon, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    auto* heading = new QLabel(l10n::tr(QStringLiteral("pin.locked")), content);
    heading->setObjectName(QStringLiteral("pin-heading"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(VP::font(26, QFont::Bold));
    heading->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    column->addSpacing(8);

    line_ = new QLabel(content);
    line_->setObjectName(QStringLiteral("pin-message"));
    line_->setTextFormat(Qt::PlainText);
    line_->setFont(VP::font(15, QFont::Medium));
    line_->setAlignment(Qt::AlignCenter);
    column->addWidget(line_);
    column->addSpacing(26);

    dots_ = new PinDots(content);
    column->addWidget(dots_, 0, Qt::AlignHCenter);
    column->addSpacing(34);

    auto* keypad = new QWidget(content);
    keypad->setObjectName(QStringLiteral("pin-keypad"));
    keypad->setFixedWidth(kKeypadWidth);
    auto* grid = new QGridLayout(keypad);
    grid->setContentsMargins(0, 0, 0, 0);
    // With a width of 280 and three keys of 72 the column gap is (280 - 216) / 2 = 32.
    grid->setHorizontalSpacing((kKeypadWidth - 3 * kKey) / 2);
    grid->setVerticalSpacing(kRowGap);
    // Each key's lambda captures its digit by value, so every key reports its own digit.
    auto addKey = [&](int digit, int row, int col) {
        auto* key = new PinKey(QString::number(digit), keypad);
        key->setObjectName(QStringLiteral("pin-key-%1").arg(digit));
        connect(key, &QAbstractButton::clicked, this, [this, digit] { addDigit(digit); });
        grid->addWidget(key, row, col, Qt::AlignCenter);
    };
    // Digits 1 to 9 fill rows 0 to 2 left to right: 5 gives row (5-1)/3 = 1 and column (5-1)%3 =
    // 1. Row 3 holds 0 in the middle and the erase key on the right, with the left cell empty.
    for (int d = 1; d <= 9; ++d)
        addKey(d, (d - 1) / 3, (d - 1) % 3);
    addKey(0, 3, 1);
    auto* back = new PinKey(LineIcon::backspace, keypad);
    back->setObjectName(QStringLiteral("pin-key-back"));
    back->setToolTip(l10n::tr(QStringLiteral("pin.erase")));
    back->setAccessibleName(l10n::tr(QStringLiteral("pin.erase")));
    connect(back, &QAbstractButton::clicked, this, [this] { backspace(); });
    grid->addWidget(back, 3, 2, Qt::AlignCenter);
    column->addWidget(keypad, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The first refresh shows empty dots and the prompt text before the page is shown.
    refresh();
}

void PinLockScreen::addDigit(int digit) {
    // Input is ignored after unlocking, for values outside 0 to 9, and once the entry already has
    // the maximum number of digits.
    if (done_ || digit < 0 || digit > 9 || digits_.size() >= maxDigits)
        return;
    digits_.append(QChar(u'0' + digit));
    // Any new digit clears a previous message, so the prompt returns as soon as typing resumes
    // after a wrong PIN.
    message_.reset();
    refresh();
    // Entries shorter than the minimum are never checked.
    if (digits_.size() < minDigits)
        return;
    // Verification runs after every digit from the fourth on, so a four-digit PIN unlocks on its
    // fourth digit, while for a six-digit PIN the four- and five-digit prefixes are checked first
    // and fail.
    if (Lock::instance().verify(digits_)) {
        done_ = true;
        Q_EMIT unlocked();
        return;
    }
    // A failed check is reported only at the maximum length; at four or five digits the entry
    // stays so more digits can be typed.
    if (digits_.size() == maxDigits) {
        message_ = l10n::tr(QStringLiteral("pin.wrong"));
        // The digits are cleared before refresh so the dots empty and the yellow message appears
        // in one redraw.
        digits_.clear();
        refresh();
    }
}

void PinLockScreen::backspace() {
    // Nothing to erase when empty, and nothing changes after unlocking; erasing leaves any message
    // in place.
    if (done_ || digits_.isEmpty())
        return;
    digits_.chop(1);
    refresh();
}

// With a message set the line shows it in yellow; otherwise it shows the entry prompt in white at
// 179 of 255 opacity.
void PinLockScreen::refresh() {
    dots_->setFilled(int(digits_.size()));
    if (message_) {
        line_->setText(*message_);
        line_->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(kMessageYellow.name()));
    } else {
        line_->setText(l10n::tr(QStringLiteral("pin.enter")));
        line_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 179); background: transparent;"));
    }
}

void PinLockScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The whole page is filled with the brand gradient, then two faint circles are laid on top;
    // their radii scale with the height.
    p.fillRect(rect(), VP::brandGradient(rect()));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 14));
    // A circle centred near the top-right corner with a radius of 45% of the height, so most of it
    // lies outside the page.
    p.drawEllipse(QPointF(width() * 0.92, height() * 0.05), height() * 0.45, height() * 0.45);
    p.setBrush(QColor(255, 255, 255, 9));
    p.drawEllipse(QPointF(width() * 0.06, height() * 0.98), height() * 0.5, height() * 0.5);
}

void PinLockScreen::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Qt::Key_0 to Qt::Key_9 are consecutive, so subtracting Key_0 gives the digit value.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        addDigit(key - Qt::Key_0);
        event->accept();
        return;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        backspace();
        event->accept();
        return;
    }
    // Any other key goes to QWidget's default handling.
    QWidget::keyPressEvent(event);
}

void PinLockScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus is taken on every show so typed digits reach the page without a click first.
    setFocus(Qt::OtherFocusReason);
}
