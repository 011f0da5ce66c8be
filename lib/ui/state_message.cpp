/*
 * Builds a centred column with a tinted round badge, a bold title, an optional grey subtitle and
 * an optional action. Stretches at both ends share the spare height, so the block stays vertically
 * centred. The compact flag shrinks the margins, sizes and spacings. The title and subtitle labels
 * are kept so their setters can change them later, and the subtitle is hidden whenever its text is
 * empty.
 */
#include "ui/state_message.h"

#include "ui/glyphs.h"
#include "ui/vp.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The round badge: the colour at 10 % opacity with the icon in the colour.
class Badge : public QWidget {
public:
    // side is the badge's fixed square size; iconSide is the size the icon is drawn at inside it.
    Badge(const QIcon& icon, const QColor& color, int side, int iconSide, QWidget* parent)
        : QWidget(parent), icon_(icon), color_(color), iconSide_(iconSide) {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = color_;
        tint.setAlphaF(0.10f);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        // The widget has a fixed square size, so the ellipse fills it as a circle.
        p.drawEllipse(QRectF(rect()));
        if (icon_.isNull())
            return;
        const QPixmap pm = tintedPixmap(icon_, QSize(iconSide_, iconSide_), color_, devicePixelRatioF());
        // Integer centring, e.g. a 52 px badge with a 26 px icon draws the icon at offset 13, 13.
        p.drawPixmap((width() - iconSide_) / 2, (height() - iconSide_) / 2, pm);
    }

private:
    QIcon icon_;
    QColor color_;
    int iconSide_;
};

QLabel* makeLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text, so markup in a title or subtitle is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // With a Minimum vertical policy the label may grow past its hint but never shrinks below it.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

} // namespace

StateMessage::StateMessage(const QIcon& icon, const QString& title, const QString& subtitle, QWidget* action,
                           const QColor& color, bool compact, QWidget* parent)
    : QWidget(parent), action_(action), compact_(compact) {
    setObjectName(QStringLiteral("stateMessage"));
    auto* column = new QVBoxLayout(this);
    const int margin = compact ? 12 : 24;
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(0);
    // This stretch and the final one divide the spare height equally.
    column->addStretch(1);

    const int side = compact ? 40 : 52;
    auto* badge = new Badge(icon, color, side, compact ? 20 : 26, this);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addSpacing(compact ? 10 : 14);

    title_ = makeLabel(title, this);
    QFont titleFont = font();
    titleFont.setPixelSize(compact ? 14 : 16);
    titleFont.setWeight(QFont::Bold);
    title_->setFont(titleFont);
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, VP::text);
    title_->setPalette(titlePalette);
    column->addWidget(title_); // full width: a wrapped label needs it to find its height

    subtitle_ = makeLabel(subtitle, this);
    QFont subFont = font();
    subFont.setPixelSize(compact ? 12 : 13);
    subtitle_->setFont(subFont);
    QPalette subPalette = subtitle_->palette();
    subPalette.setColor(QPalette::WindowText, QColor(0x5B, 0x65, 0x77));
    subtitle_->setPalette(subPalette);
    column->addSpacing(compact ? 4 : 6);
    column->addWidget(subtitle_);
    // A hidden subtitle takes no space in the column.
    subtitle_->setVisible(!subtitle.isEmpty());

    if (action_) {
        column->addSpacing(compact ? 12 : 18);
        // Adding the action to the layout makes it a child of this widget.
        column->addWidget(action_, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

QString StateMessage::title() const {
    return title_->text();
}

void StateMessage::setTitle(const QString& title) {
    title_->setText(title);
}

QString StateMessage::subtitle() const {
    return subtitle_->text();
}

void StateMessage::setSubtitle(const QString& subtitle) {
    subtitle_->setText(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
}
