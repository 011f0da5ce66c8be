/*
 * Extends QLineEdit with a label painted over the theme's border, an optional leading icon and a
 * trailing tool button created on demand. While the field is empty and unfocused the label serves
 * as the placeholder. With focus or text, sync clears the placeholder and paintEvent draws the
 * label on the top border. Text margins keep typed text clear of the icon and button, and
 * resizeEvent keeps the button at the right of the box.
 */
#include "ui/text_field.h"

#include "ui/theme.h"

#include <QEvent>
#include <QPainter>
#include <QToolButton>

namespace {
constexpr int kFieldIcon = 18;
constexpr int kIconGap = 10;
constexpr int kInset = 15; // border plus the theme's inner spacing
constexpr int kButton = 32;
} // namespace

VpTextField::VpTextField(QWidget* parent) : QLineEdit(parent) {
    // The margin keeps the floating label inside the widget; the theme draws the border below it.
    setStyleSheet(QStringLiteral("VpTextField { margin-top: %1px; }").arg(labelRoom));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // Every edit may switch the label between placeholder and floating.
    connect(this, &QLineEdit::textChanged, this, [this] { sync(); });
}

void VpTextField::setLabel(const QString& label) {
    label_ = label;
    // The label also serves as the accessible name.
    setAccessibleName(label);
    sync();
}

void VpTextField::setLeadingIcon(LineIcon icon) {
    leading_ = icon;
    updateMargins();
    update();
}

QToolButton* VpTextField::trailingButton() {
    if (!trailing_) {
        trailing_ = new QToolButton(this);
        trailing_->setFixedSize(kButton, kButton);
        trailing_->setIconSize(QSize(20, 20));
        trailing_->setCursor(Qt::ArrowCursor);
        trailing_->setFocusPolicy(Qt::NoFocus);
        trailing_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent;"
                                                " border-radius: %1px; padding: 0; }"
                                                "QToolButton:hover { background: #EEF1F6; }"
                                                "QToolButton:pressed { background: #E3E8F0; }")
                                     .arg(kButton / 2));
        // The margins are set first, and the button is then placed at once without waiting for a
        // real resize.
        updateMargins();
        // A null event only repositions the button; resizeEvent skips the base handler in that
        // case.
        resizeEvent(nullptr);
        trailing_->show();
    }
    return trailing_;
}

bool VpTextField::labelFloating() const {
    return hasFocus() || !text().isEmpty();
}

QRect VpTextField::boxRect() const {
    return rect().adjusted(0, labelRoom, 0, 0);
}

void VpTextField::updateMargins() {
    // Leading margin 18 + 10 = 28 px for the icon. Trailing margin 32 - 6 = 26 px, slightly
    // narrower than the button.
    setTextMargins(leading_ ? kFieldIcon + kIconGap : 0, 0, trailing_ ? kButton - 6 : 0, 0);
}

void VpTextField::sync() {
    // The placeholder is empty while floating, so the label is never drawn twice.
    const QString wanted = labelFloating() ? QString() : label_;
    if (placeholderText() != wanted)
        setPlaceholderText(wanted);
    update();
}

void VpTextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    sync();
}

void VpTextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    sync();
}

void VpTextField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void VpTextField::resizeEvent(QResizeEvent* event) {
    if (event)
        QLineEdit::resizeEvent(event);
    if (trailing_) {
        const QRect box = boxRect();
        // The button sits 7 px inside the box's right edge, centred on the box and one pixel
        // lower.
        trailing_->move(box.right() - 7 - kButton, box.center().y() - kButton / 2 + 1);
    }
}

void VpTextField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QRect box = boxRect();

    // Accent priority: disabled, then error, then focus, then the default grey.
    QColor accent = VP::iconGrey;
    if (!isEnabled())
        accent = VP::muted;
    else if (VP::fieldError(this))
        accent = VP::error;
    else if (hasFocus())
        accent = VP::primary;

    if (leading_) {
        const QRectF icon(kInset, box.top() + (box.height() - kFieldIcon) / 2.0 + 0.5, kFieldIcon,
                          kFieldIcon);
        // The icon takes the accent only when focused and enabled; otherwise it stays grey, even
        // in the error state.
        paintLineIcon(p, icon, *leading_, hasFocus() && isEnabled() ? accent : VP::iconGrey);
    }

    if (label_.isEmpty() || !labelFloating())
        return;
    p.setFont(VP::font(12, QFont::Medium));
    const QFontMetrics fm = p.fontMetrics();
    // The label is elided to the widget width minus 40 px.
    const int room = width() - 40;
    const QString shown =
        fm.horizontalAdvance(label_) <= room ? label_ : fm.elidedText(label_, Qt::ElideRight, room);
    const int x = 12;
    // A box 4 px wider than the text on each side, centred on the line labelRoom, where the
    // border's top begins.
    const QRect textBox(x - 4, labelRoom - fm.height() / 2, fm.horizontalAdvance(shown) + 8, fm.height());
    // Open a gap in the border line under the label.
    p.fillRect(QRect(textBox.left(), labelRoom - 1, textBox.width(), 4), palette().color(QPalette::Base));
    p.setPen(accent);
    p.drawText(textBox, Qt::AlignCenter, shown);
}
