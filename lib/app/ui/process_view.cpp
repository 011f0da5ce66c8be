/*
 * Shows order statistics in a QStackedLayout that switches between a spinner page, an error page
 * with a retry button, and a data page rebuilt on each successful load. load fetches GET
 * "/v1/orders/stats" through Api, keeps the object in stats_ and calls showData, which builds a
 * scrollable page with a refresh button, three summary cards and one row per stage from stages().
 * total, active, overdue, count and amount read numbers out of stats_, with "by_status" keyed by
 * stage code holding "count" and "amount". Each row's bar is scaled against barScale, and a
 * generation counter drops answers from superseded loads.
 */
#include "app/ui/process_view.h"

#include "app/ui/shell_icons.h"
#include "core/api.h"
#include "core/json_read.h"
#include "core/status_vocab.h"
#include "l10n/l10n.h"
#include "ui/elided_label.h"
#include "ui/theme.h"
#include "ui/vp_card.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QColor kActiveBlue{0x25, 0x63, 0xEB};
const QColor kTrack{0xF0, 0xF3, 0xF8};

// The turning ring shown while the statistics load.
class Spinner : public QWidget {
public:
    // The angle runs from 0 to 360 over 900 ms and a loop count of -1 repeats it without end;
    // every value change repaints the ring.
    explicit Spinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(40, 40);
        anim_ = new QVariantAnimation(this);
        anim_->setStartValue(0.0);
        anim_->setEndValue(360.0);
        anim_->setDuration(900);
        anim_->setLoopCount(-1);
        connect(anim_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

protected:
    // The animation runs only while the spinner is visible, so a hidden loading page does not keep
    // repainting.
    void showEvent(QShowEvent*) override { anim_->start(); }
    void hideEvent(QHideEvent*) override { anim_->stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
        p.setPen(QPen(kTrack, 4));
        p.drawEllipse(r);
        p.setPen(QPen(VP::primary, 4, Qt::SolidLine, Qt::RoundCap));
        // Qt arc angles are in sixteenths of a degree, counter-clockwise positive; negating the
        // animation value turns the arc clockwise. At value 90 the start is -1440 + 1440 = 0, so
        // the 100-degree arc begins at three o'clock and sweeps clockwise.
        const int start = -static_cast<int>(anim_->currentValue().toDouble() * 16);
        p.drawArc(r, start + 90 * 16, -100 * 16);
    }

private:
    QVariantAnimation* anim_;
};

// A rounded bar 10 high on a light track, filled to a fraction in a colour.
class StageBar : public QWidget {
public:
    StageBar(double fraction, const QColor& color, QWidget* parent)
        : QWidget(parent), fraction_(std::clamp(fraction, 0.0, 1.0)), color_(color) {
        setFixedHeight(10);
        setMinimumWidth(60);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The clamped fraction is also kept as a dynamic property, so it can be read back from the
        // widget.
        setProperty("fraction", fraction_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF track(0, 0, width(), height());
        p.setBrush(kTrack);
        p.drawRoundedRect(track, 5, 5);
        // A zero fraction draws only the track.
        if (fraction_ <= 0)
            return;
        // The fill is at least 10 wide, one bar height, so a tiny fraction still shows as a
        // complete rounded pill; at width 200 and fraction 0.02 the computed 4 is widened to 10.
        const QRectF fill(0, 0, std::max(10.0, width() * fraction_), height());
        p.setBrush(color_);
        p.drawRoundedRect(fill, 5, 5);
    }

private:
    double fraction_;
    QColor color_;
};

// A small filled dot.
class Dot : public QWidget {
public:
    Dot(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        // Inset by half a pixel so the antialiased edge is not clipped.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QColor color_;
};

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text format shows server and translated text literally instead of parsing it as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// Converting an out-of-range double to an integer is undefined, so values beyond about ±9.2e18,
// just inside the qint64 range of about ±9.22e18, are pinned to the limits first. Others are
// truncated toward zero: 3.9 gives 3 and -2.7 gives -2.
qint64 countOf(const QJsonValue& value) {
    const double d = toDouble(value);
    if (d >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(d));
}

// Shared by the error page's retry button and the data page's refresh button.
QPushButton* reloadButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(shellIcon(ShellIcon::refresh, VP::primary), text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(16, 16));
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: #1F5FE0; background: white; border: 1px solid #D5DDEB; border-radius: 10px;"
        " padding: 7px 14px; font-weight: 600; }"
        "QPushButton:hover { background: #EEF3FD; }"));
    return button;
}

} // namespace

ProcessView::ProcessView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("process-view"));
    // The loading page is added first and the error page second; each data page is appended later
    // by showData.
    stack_ = new QStackedLayout(this);

    loadingPage_ = new QWidget(this);
    {
        auto* l = new QVBoxLayout(loadingPage_);
        l->addStretch(1);
        l->addWidget(new Spinner(loadingPage_), 0, Qt::AlignCenter);
        l->addStretch(1);
    }
    stack_->addWidget(loadingPage_);

    errorPage_ = new QWidget(this);
    {
        auto* l = new QVBoxLayout(errorPage_);
        l->setContentsMargins(32, 32, 32, 32);
        l->setSpacing(14);
        l->addStretch(1);
        errorLabel_ = plainLabel(QString(), errorPage_);
        errorLabel_->setObjectName(QStringLiteral("proc-error"));
        errorLabel_->setAlignment(Qt::AlignCenter);
        errorLabel_->setWordWrap(true);
        errorLabel_->setFont(VP::font(15, QFont::Medium));
        VP::setTextColor(errorLabel_, VP::error);
        l->addWidget(errorLabel_);
        auto* retry = reloadButton(l10n::tr(QStringLiteral("c.retry")), errorPage_);
        retry->setObjectName(QStringLiteral("proc-retry"));
        // Retry simply runs load again, which shows the spinner before the new request.
        connect(retry, &QPushButton::clicked, this, [this] { load(); });
        l->addWidget(retry, 0, Qt::AlignHCenter);
        l->addStretch(1);
    }
    stack_->addWidget(errorPage_);
    // The first load starts in the constructor, so the view opens on the spinner.
    load();
}

// Built once on first call. The order gives the order of the rows and the set of stages barScale
// looks at.
const QStringList& ProcessView::stages() {
    static const QStringList list{"new",
                                  "calculating",
                                  "design",
                                  "design_approval",
                                  "manager_approval",
                                  "finance_approval",
                                  "prepress",
                                  "production_queue",
                                  "in_production",
                                  "quality_check",
                                  "ready",
                                  "delivery",
                                  "completed"};
    return list;
}

QString ProcessView::formatNumber(double value) {
    // NaN and infinities are shown as 0.
    if (!std::isfinite(value))
        value = 0;
    const double rounded = std::round(value);
    // A fixed US English locale makes the grouping a comma whatever the system locale: 1234567.4
    // rounds to 1234567 and prints "1,234,567".
    static const QLocale us(QLocale::English, QLocale::UnitedStates);
    // Below 9e18 the rounded value fits a qlonglong; larger magnitudes are printed as a double
    // with no decimals.
    if (std::fabs(rounded) < 9e18)
        return us.toString(static_cast<qlonglong>(rounded));
    return us.toString(rounded, 'f', 0);
}

qint64 ProcessView::total() const {
    // Before the first successful load every reader returns 0.
    return stats_ ? countOf(stats_->value("total")) : 0;
}
qint64 ProcessView::active() const {
    return stats_ ? countOf(stats_->value("active")) : 0;
}
qint64 ProcessView::overdue() const {
    return stats_ ? countOf(stats_->value("overdue")) : 0;
}

qint64 ProcessView::count(const QString& status) const {
    if (!stats_)
        return 0;
    // Reads stats.by_status[status].count; the same path with "amount" is read as a double in
    // amount().
    return countOf(asMap(asMap(stats_->value("by_status")).value(status)).value("count"));
}

double ProcessView::amount(const QString& status) const {
    if (!stats_)
        return 0;
    return toDouble(asMap(asMap(stats_->value("by_status")).value(status)).value("amount"));
}

qint64 ProcessView::barScale() const {
    // Starting at 1 keeps stageRow's division from being by zero; with all counts 0 every bar
    // stays empty. With counts 3, 12 and 0 the scale is 12 and the row with 3 fills a quarter.
    qint64 scale = 1;
    for (const QString& code : stages())
        scale = std::max(scale, count(code));
    return scale;
}

QCoro::Task<> ProcessView::load() {
    // The QPointer turns null if the view is deleted while the request is pending, which is
    // checked after the await.
    QPointer<ProcessView> self(this);
    // Each call takes a new generation number. When an answer arrives after a newer load has
    // started, the numbers differ and the stale answer is dropped, so a slow older reply cannot
    // overwrite a newer one.
    const int generation = ++generation_;
    showLoading();
    std::optional<QJsonValue> answer;
    QString failure;
    try {
        answer = co_await Api::instance().request(QStringLiteral("GET"), QStringLiteral("/v1/orders/stats"));
    } catch (const ApiException& e) {
        failure = e.message();
    } catch (...) {
        failure = l10n::tr(QStringLiteral("proc.loadFailed"));
    }
    // self is checked first because generation_ is a member and must not be read once the view is
    // gone.
    if (!self || generation != generation_)
        co_return;
    // With no answer the failure text is shown, or the generic text if it is empty.
    if (!answer) {
        showError(failure.isEmpty() ? l10n::tr(QStringLiteral("proc.loadFailed")) : failure);
        co_return;
    }
    if (!answer->isObject()) {
        showError(l10n::tr(QStringLiteral("proc.loadFailed")));
        co_return;
    }
    // stats_ must be set before showData, because buildData reads every number from it.
    stats_ = answer->toObject();
    error_.reset();
    showData();
}

void ProcessView::showLoading() {
    state_ = State::loading;
    error_.reset();
    stack_->setCurrentWidget(loadingPage_);
}

void ProcessView::showError(const QString& message) {
    state_ = State::error;
    error_ = message;
    errorLabel_->setText(message);
    stack_->setCurrentWidget(errorPage_);
}

void ProcessView::showData() {
    state_ = State::data;
    // The new page is built and shown before the old one is removed. deleteLater defers the old
    // page's destruction to the event loop. A previous data page stays in the stack behind the
    // loading and error pages until the next successful load replaces it.
    QWidget* old = dataPage_;
    dataPage_ = buildData();
    stack_->addWidget(dataPage_);
    stack_->setCurrentWidget(dataPage_);
    if (old) {
        stack_->removeWidget(old);
        old->deleteLater();
    }
}

// A card with a large coloured number above a muted caption; name becomes the number label's
// object name.
QWidget* ProcessView::summaryCard(const QString& label, qint64 value, const QColor& color,
                                  const QString& name) {
    auto* body = new QWidget;
    auto* l = new QVBoxLayout(body);
    l->setContentsMargins(4, 2, 4, 2);
    l->setSpacing(4);
    auto* number = plainLabel(formatNumber(static_cast<double>(value)), body);
    number->setObjectName(name);
    number->setFont(VP::font(30, QFont::Bold));
    VP::setTextColor(number, color);
    l->addWidget(number);
    auto* caption = plainLabel(label, body);
    caption->setFont(VP::font(13, QFont::Medium));
    VP::setTextColor(caption, VP::muted);
    l->addWidget(caption);
    auto* card = new VpCard(body, 18);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return card;
}

QWidget* ProcessView::stageRow(const QString& code, qint64 scale) {
    const qint64 n = count(code);
    // A stage with zero or fewer orders is drawn quiet: grey dot, normal weight and muted text.
    // Its bar keeps the stage colour, but with fraction 0 only the track shows.
    const bool quiet = n <= 0;
    const QColor color = statusColor(code);

    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("proc-row-") + code);
    // The quiet flag is also set as a dynamic property on the row, so it can be read back from the
    // widget.
    row->setProperty("quiet", quiet);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 7, 0, 7);
    h->setSpacing(12);

    h->addWidget(new Dot(quiet ? VP::divider : color, row));
    // The name column is 140 wide; a longer name is shortened with an ellipsis (whole in its tool tip).
    auto* nameBox = new QWidget(row);
    nameBox->setFixedWidth(140);
    auto* nameLayout = new QHBoxLayout(nameBox);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    auto* name = new ElidedLabel(statusLabel(code), nameBox);
    name->setObjectName(QStringLiteral("proc-name"));
    name->setFont(VP::font(14, quiet ? QFont::Normal : QFont::Bold));
    name->setMinimumWidth(0);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    VP::setTextColor(name, quiet ? VP::muted : VP::text);
    nameLayout->addWidget(name);
    h->addWidget(nameBox);

    // Negative counts count as 0; the fraction is count over scale, so 5 orders against a scale of
    // 20 fill a quarter of the bar.
    auto* bar =
        new StageBar(static_cast<double>(std::max<qint64>(0, n)) / static_cast<double>(scale), color, row);
    bar->setObjectName(QStringLiteral("proc-bar"));
    h->addWidget(bar, 1);

    auto* countLabel = plainLabel(formatNumber(static_cast<double>(n)), row);
    countLabel->setObjectName(QStringLiteral("proc-count"));
    // The count column is wide enough for "99,999" in the bold font plus 4, and at least 34, so
    // the bars line up across rows.
    countLabel->setFixedWidth(std::max(
        34, QFontMetrics(VP::font(14, QFont::Bold)).horizontalAdvance(QStringLiteral("99,999")) + 4));
    countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    countLabel->setFont(VP::font(14, QFont::Bold));
    VP::setTextColor(countLabel, quiet ? VP::muted : VP::text);
    h->addWidget(countLabel);

    auto* amountLabel = plainLabel(
        l10n::tr(QStringLiteral("proc.amount"), {{QStringLiteral("sum"), formatNumber(amount(code))}}), row);
    amountLabel->setObjectName(QStringLiteral("proc-amount"));
    amountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amountLabel->setFont(VP::font(13));
    // Wide enough for amounts up to hundreds of billions, so every row keeps the same columns.
    const QString widest =
        l10n::tr(QStringLiteral("proc.amount"), {{QStringLiteral("sum"), QStringLiteral("999,999,999,999")}});
    // At least 120 wide, or the measured width of the widest sample amount plus 8 if that is
    // larger.
    amountLabel->setFixedWidth(
        std::max(120, QFontMetrics(amountLabel->font()).horizontalAdvance(widest) + 8));
    VP::setTextColor(amountLabel, VP::muted);
    h->addWidget(amountLabel);
    return row;
}

// Builds a complete data page from stats_ on each call; showData adds it to the stack and retires
// the previous one.
QWidget* ProcessView::buildData() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("proc-data"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("proc-content"));
    // The selector names the content widget by its object name, so the transparent background is
    // not passed down to the child widgets.
    content->setStyleSheet(QStringLiteral("#proc-content { background: transparent; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 22, 28, 28);
    column->setSpacing(18);

    auto* head = new QHBoxLayout;
    auto* title = plainLabel(l10n::tr(QStringLiteral("shell.nav.process")), content);
    title->setFont(VP::font(22, QFont::Bold));
    VP::setTextColor(title, VP::text);
    head->addWidget(title);
    head->addStretch(1);
    auto* refresh = reloadButton(l10n::tr(QStringLiteral("c.refresh")), content);
    refresh->setObjectName(QStringLiteral("proc-refresh"));
    // Refreshing reloads the statistics; meanwhile the spinner page replaces this one.
    connect(refresh, &QPushButton::clicked, this, [this] { load(); });
    head->addWidget(refresh);
    column->addLayout(head);

    auto* sums = new QHBoxLayout;
    sums->setSpacing(16);
    sums->addWidget(
        summaryCard(l10n::tr(QStringLiteral("proc.total")), total(), VP::text, QStringLiteral("proc-total")),
        1);
    sums->addWidget(summaryCard(l10n::tr(QStringLiteral("proc.active")), active(), kActiveBlue,
                                QStringLiteral("proc-active")),
                    1);
    sums->addWidget(summaryCard(l10n::tr(QStringLiteral("proc.overdue")), overdue(), VP::error,
                                QStringLiteral("proc-overdue")),
                    1);
    column->addLayout(sums);

    auto* stagesBody = new QWidget;
    auto* rows = new QVBoxLayout(stagesBody);
    rows->setContentsMargins(4, 0, 4, 0);
    rows->setSpacing(0);
    auto* heading = plainLabel(l10n::tr(QStringLiteral("proc.byStage")), stagesBody);
    heading->setFont(VP::font(16, QFont::Bold));
    VP::setTextColor(heading, VP::text);
    rows->addWidget(heading);
    rows->addSpacing(10);
    // The scale is computed once, so every row is measured against the same busiest stage.
    const qint64 scale = barScale();
    for (const QString& code : stages())
        rows->addWidget(stageRow(code, scale));
    column->addWidget(new VpCard(stagesBody, 20));
    column->addStretch(1);

    scroll->setWidget(content);
    return scroll;
}
