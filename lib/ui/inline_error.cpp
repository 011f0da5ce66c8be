/*
 * Builds the refresh-failed strip: a painted error symbol, an elided one-line message and a flat
 * retry button, all on a rounded light-red background drawn in paintEvent. Only the raw message is
 * stored. The line shown is the localized refresh-failed text with the message filled in, so
 * text() and the label always agree. Pressing retry runs the given action first and emits
 * retryRequested afterwards.
 */
#include "ui/inline_error.h"

#include "l10n/l10n.h"
#include "ui/elided_label.h"
#include "ui/glyphs.h"
#include "ui/vp.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace {
const QColor kStripFill{0xFE, 0xF2, 0xF2};
const QColor kStripBorder{0xFB, 0xD5, 0xD5};
const QColor kButtonText{0xB9, 0x1C, 0x1C};
constexpr int kIconSide = 18;

// The error symbol, drawn at paint time so that it is sharp on whichever screen shows it.
class ErrorSymbol : public QWidget {
public:
    explicit ErrorSymbol(QWidget* parent) : QWidget(parent) { setFixedSize(kIconSide, kIconSide); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Tinted on every paint with the current device pixel ratio, so the symbol stays sharp
        // after moving to another screen.
        p.drawPixmap(0, 0, tintedPixmap(glyphIcon(Glyph::error), size(), VP::error, devicePixelRatioF()));
    }
};
} // namespace

InlineError::InlineError(const QString& message, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), onRetry_(std::move(onRetry)) {
    setObjectName(QStringLiteral("inlineError"));
    // A fixed vertical policy keeps the strip at its hint height instead of stretching with the
    // content around it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(8);

    row->addWidget(new ErrorSymbol(this), 0, Qt::AlignVCenter);

    label_ = new ElidedLabel(QString(), this);
    QFont textFont = font();
    textFont.setPixelSize(13);
    label_->setFont(textFont);
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, VP::error);
    label_->setPalette(pal);
    // A stretch of 1 gives the label all spare width and pushes retry to the right; when that
    // width runs out, the label shortens.
    row->addWidget(label_, 1, Qt::AlignVCenter);

    retry_ = new QPushButton(l10n::tr(QStringLiteral("c.retry")), this);
    retry_->setObjectName(QStringLiteral("inlineErrorRetry"));
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setFlat(true);
    // Alpha values of 26 and 46 out of 255 give hover and press only a faint red wash.
    retry_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-weight: 600; font-size: 13px; border: none;"
                       " padding: 4px 10px; border-radius: 6px; background: transparent; }"
                       "QPushButton:hover { background: rgba(220, 38, 38, 26); }"
                       "QPushButton:pressed { background: rgba(220, 38, 38, 46); }")
            .arg(kButtonText.name()));
    row->addWidget(retry_, 0, Qt::AlignVCenter);
    connect(retry_, &QPushButton::clicked, this, [this] {
        // The retry action may rebuild the view and delete this strip; emit only if it survived.
        const QPointer<InlineError> self(this);
        if (onRetry_)
            onRetry_();
        if (self)
            Q_EMIT retryRequested();
    });

    setMessage(message);
}

void InlineError::setMessage(const QString& message) {
    message_ = message;
    // The label gets the full localized line. For example, the message "timeout" fills the msg
    // placeholder of c.refreshFailed.
    label_->setFullText(text());
}

QString InlineError::text() const {
    return l10n::tr(QStringLiteral("c.refreshFailed"), {{QStringLiteral("msg"), message_}});
}

void InlineError::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kStripBorder, 1));
    p.setBrush(kStripFill);
    // The half-pixel inset puts the 1 px border on pixel centres, so it is crisp and not cut by
    // the widget edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
