/*
 * Builds the dashboard's small pieces: table cells and rows, section titles, stat boxes, chips,
 * icon labels, and two custom widgets. Tables are put together in two steps: cell makes each
 * label, then tRow wraps every cell in a holder widget. Column width and alignment are set on the
 * holder, so the cell keeps its own size. headerRow feeds tRow translated column labels. FitLabel
 * draws its own text and Clickable draws only a hover fill. Both depend on Qt calling their event
 * overrides.
 */
#include "profile/ui/dashboard_widgets.h"

#include "l10n/l10n.h"
#include "ui/elided_label.h"
#include "ui/state_message.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace dash {

// When text holds no value, the label shows an em dash and uses grey instead of color, so missing
// values look the same in every table. A value that is present but empty shows as blank, not as
// the dash.
QLabel* cell(const std::optional<QString>& text, const QColor& color, QFont::Weight weight, int pixelSize) {
    auto* label = new ElidedLabel(text.value_or(QStringLiteral("—")));
    QFont f = VP::font(pixelSize, weight);
    label->setFont(f);
    VP::setTextColor(label, text ? color : grey);
    return label;
}

// Header rows ignore height and are always 36 px tall. The background selector matches only the
// row's own object name, so the colour does not spread into the cell widgets.
QWidget* tRow(const QList<TCol>& cols, const QList<QWidget*>& cells, bool header, bool odd, int height) {
    auto* row = new QWidget;
    row->setObjectName(header ? QStringLiteral("table-header") : QStringLiteral("table-row"));
    row->setAttribute(Qt::WA_StyledBackground, true);
    const QString bg =
        header ? QStringLiteral("#F3F5F9") : (odd ? QStringLiteral("#FAFBFC") : QStringLiteral("#FFFFFF"));
    row->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }").arg(row->objectName(), bg));
    row->setFixedHeight(header ? 36 : height);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(14, 0, 14, 0);
    lay->setSpacing(14);
    // The loop stops at the shorter of the two lists, so extra columns or extra cells are dropped.
    for (int i = 0; i < cols.size() && i < cells.size(); ++i) {
        QWidget* c = cells[i];
        auto* holder = new QWidget;
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        // A right-aligned column puts the stretch before the cell and a left-aligned one puts it
        // after. This pushes the cell to one edge of its holder.
        if (cols[i].right)
            h->addStretch(1);
        h->addWidget(c, 0);
        if (!cols[i].right)
            h->addStretch(1);
        if (auto* label = qobject_cast<QLabel*>(c))
            label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // With the Maximum policy the cell can shrink below its size hint but never grows past it.
        // The holder's stretch takes any spare width.
        c->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        // A fixed width pins the holder. Otherwise the Ignored policy keeps the holder's content
        // from affecting its width, so columns share the leftover space by flex alone. For
        // example, flex 2 and flex 1 split 300 spare px into 200 and 100.
        if (cols[i].width) {
            holder->setFixedWidth(*cols[i].width);
            lay->addWidget(holder, 0);
        } else {
            holder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            lay->addWidget(holder, cols[i].flex);
        }
    }
    return row;
}

// Header cells are the translated column keys, drawn in tabGrey. The header flag sent to tRow
// gives the 36 px height and the header background.
QWidget* headerRow(const QList<TCol>& cols) {
    QList<QWidget*> cells;
    for (const TCol& c : cols)
        cells << cell(l10n::tr(c.labelKey), tabGrey, QFont::DemiBold, 12);
    return tRow(cols, cells, true);
}

// Pads the StateMessage so the message keeps clear of the edges of the section it sits in.
QWidget* emptyBox(const QIcon& icon, const QString& title, const QString& subtitle, QWidget* action,
                  const QColor& color) {
    auto* box = new QWidget;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(16, 24, 16, 24);
    lay->addWidget(new StateMessage(icon, title, subtitle, action, color, true));
    return box;
}

// The title sits on the left. The stretch pushes the optional trailing widget to the right edge,
// and when trailing is null only the title is shown.
QWidget* sectionTitle(const QString& title, QWidget* trailing) {
    auto* row = new QWidget;
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(16, 18, 16, 8);
    lay->addWidget(VP::plainLabel(title, 15, QFont::Bold, dark));
    lay->addStretch(1);
    if (trailing)
        lay->addWidget(trailing);
    return row;
}

// Each stat becomes a bordered box with a small grey label above a larger bold value.
QWidget* miniStats(const QList<MiniStat>& stats) {
    auto* row = new QWidget;
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(16, 14, 16, 12);
    lay->setSpacing(10);
    for (const MiniStat& s : stats) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("mini-stat"));
        box->setAttribute(Qt::WA_StyledBackground, true);
        box->setStyleSheet(QStringLiteral(
            "QWidget#mini-stat { background: #F7F9FC; border: 1px solid #E5E8EE; border-radius: 10px; }"));
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(12, 8, 12, 8);
        v->setSpacing(2);
        auto* label = cell(s.label, grey, QFont::Normal, 12);
        v->addWidget(label);
        // A stat with no color of its own falls back to dark. The value is always present here, so
        // the em dash never appears.
        v->addWidget(cell(s.value, s.color.value_or(dark), QFont::Bold, 16));
        // The Ignored width together with stretch 1 makes all boxes the same width, however long
        // their text is.
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        lay->addWidget(box, 1);
    }
    return row;
}

// The text keeps the full colour. The background is the same colour at 12% opacity, and the
// opacity is passed to rgba as a fraction from 0 to 1.
QLabel* chip(const QString& text, const QColor& color, int pixelSize) {
    auto* label = VP::plainLabel(text, pixelSize, QFont::DemiBold, color);
    QColor tint = color;
    tint.setAlphaF(0.12);
    label->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(%1,%2,%3,%4); border-radius: 9px; padding: 1px 8px; }")
            .arg(tint.red())
            .arg(tint.green())
            .arg(tint.blue())
            .arg(tint.alphaF()));
    return label;
}

FitLabel::FitLabel(const QString& text, int pixelSize, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), pixelSize_(pixelSize), color_(color) {
    // An Ignored width lets layouts squeeze the label freely; paintEvent then shrinks the font to
    // fit.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize FitLabel::sizeHint() const {
    const QFontMetrics fm(VP::font(pixelSize_, QFont::Bold));
    return {fm.horizontalAdvance(text_), fm.height()};
}

// Reports 20 px as the narrowest width, so the layout can make the label far narrower than its
// text.
QSize FitLabel::minimumSizeHint() const {
    return {20, sizeHint().height()};
}

void FitLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f = VP::font(pixelSize_, QFont::Bold);
    const int full = QFontMetrics(f).horizontalAdvance(text_);
    // Scales the font by the ratio of available width to needed width, with a floor of 9 px. For
    // example, pixelSize 20, text 150 px wide and a 100 px widget give 20*100/150 = 13 px. The
    // check full > 0 avoids dividing by zero when the text is empty.
    if (full > width() && full > 0)
        f.setPixelSize(std::max(9, pixelSize_ * width() / full));
    p.setFont(f);
    p.setPen(color_);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

// Shows a pointing-hand cursor. The hover state is tracked by enterEvent and leaveEvent, and each
// calls update() to repaint.
Clickable::Clickable(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
}

// Emits only when the left button is released inside the widget, so pressing and then dragging out
// cancels the click.
void Clickable::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void Clickable::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void Clickable::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

// Paints nothing unless hovered; when hovered it fills its whole rect with a light tint behind its
// children.
void Clickable::paintEvent(QPaintEvent*) {
    if (!hovered_)
        return;
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF3, 0xF6, 0xFC));
}

// The label is fixed at side by side px, so layouts cannot stretch the pixmap's box.
QLabel* iconLabel(const QIcon& icon, int side) {
    auto* label = new QLabel;
    label->setPixmap(icon.pixmap(QSize(side, side)));
    label->setFixedSize(side, side);
    return label;
}

} // namespace dash
