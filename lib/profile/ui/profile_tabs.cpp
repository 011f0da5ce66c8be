/*
 * Builds the profile dashboard's tab bar and, for each of its four tabs (attendance, access
 * events, salary, orders), a flat list of widgets in display order. The tab bar reads the
 * controller's current tab to mark the selected button and adds tab-specific extras. Each sliver
 * function stacks summary stats or titles, a header row, then data rows or an empty, loading or
 * error box. Rows and headers share static column tables so their columns line up. Clicks go back
 * to the controller through a QPointer (setTab, loadEvents) or out through the OpenOrders
 * callback, carrying the controller's date range.
 */
#include "profile/ui/profile_tabs.h"

#include "core/formats.h"
#include "core/status_vocab.h"
#include "l10n/l10n.h"
#include "profile/dashboard_rules.h"
#include "profile/profile_controller.h"
#include "profile/ui/dashboard_widgets.h"
#include "profile/ui/profile_icons.h"
#include "ui/pill.h"
#include "ui/skeleton_box.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using dash::TCol;

namespace {

// Tab palette. The primary blue marks the selected tab, its underline and its badge. Amber flags
// lateness, advances and drafts. Green and red mark good and bad states.
const QColor kPrimaryTab(0x1F, 0x5F, 0xE0);
const QColor kAmberTab(0xD9, 0x77, 0x06);
const QColor kGreenTab(0x16, 0xA3, 0x4A);
const QColor kRedTab(0xDC, 0x26, 0x26);
const QColor kBlueTab(0x25, 0x63, 0xEB);

// Wraps l10n::tr so call sites can pass plain C string keys.
QString txtTab(const char* key, const TrParams& params = {}) {
    return l10n::tr(QLatin1String(key), params);
}

// Formats a count through the money-number formatter, so large counts get the same digit grouping
// as amounts, then inserts it into the "c.count" template.
QString countTab(qint64 n) {
    return txtTab("c.count", {{QStringLiteral("n"), fmtMoneyNum(static_cast<double>(n))}});
}

// Column table for attendance rows. It is built once and returned by reference, so the header row
// and every data row share one layout. The second field is the optional column width: date and
// status are fixed, the other columns leave it empty.
const QList<TCol>& attendanceColsTab() {
    static const QList<TCol> cols{
        {QStringLiteral("prof.col.date"), 128, 0, false}, {QStringLiteral("prof.col.in"), {}, 10, true},
        {QStringLiteral("prof.col.out"), {}, 10, true},   {QStringLiteral("prof.col.worked"), {}, 10, true},
        {QStringLiteral("prof.col.late"), {}, 10, true},  {QStringLiteral("prof.col.overtime"), {}, 10, true},
        {QStringLiteral("prof.col.app"), {}, 10, true},   {QStringLiteral("prof.col.status"), 150, 0, false}};
    return cols;
}

// Access-event columns. The skeleton rows in accessSlivers also size their placeholders from the
// width field here.
const QList<TCol>& accessColsTab() {
    static const QList<TCol> cols{{QStringLiteral("prof.col.time"), 196, 0, false},
                                  {QStringLiteral("prof.col.event"), 160, 0, false},
                                  {QStringLiteral("prof.col.source"), {}, 14, false},
                                  {QStringLiteral("prof.col.device"), {}, 14, false},
                                  {QStringLiteral("prof.col.zone"), 190, 0, false}};
    return cols;
}

// Salary-by-month columns. The order must match the cell list built in salarySlivers.
const QList<TCol>& salaryColsTab() {
    static const QList<TCol> cols{{QStringLiteral("prof.col.month"), 150, 0, false},
                                  {QStringLiteral("prof.col.accrued"), {}, 10, true},
                                  {QStringLiteral("prof.col.advance"), {}, 10, true},
                                  {QStringLiteral("prof.col.paid"), {}, 10, true},
                                  {QStringLiteral("prof.col.balance"), {}, 10, true},
                                  {QStringLiteral("prof.col.status"), 150, 0, false}};
    return cols;
}

// Advance-history columns. The order must match the five cells built per advance in salarySlivers.
const QList<TCol>& advanceColsTab() {
    static const QList<TCol> cols{{QStringLiteral("prof.col.date"), 150, 0, false},
                                  {QStringLiteral("prof.col.month"), 150, 0, false},
                                  {QStringLiteral("prof.col.amount"), {}, 10, true},
                                  {QStringLiteral("prof.col.method"), 120, 0, false},
                                  {QStringLiteral("prof.col.comment"), {}, 22, false}};
    return cols;
}

// Turns a profile::Label (text plus tone) into a Pill coloured by the tone. The icon is optional.
QWidget* pillTab(const profile::Label& label, const QIcon& icon = {}) {
    return new Pill(label.text, toneColor(label.tone), icon, true);
}

// One tab of the bar: icon, label and badge; the selected one blue and underlined.
class TabBtnTab : public dash::Clickable {
public:
    // Badge is optional: when empty, only the icon and label are laid out. The selected state is
    // fixed at construction, so the button is rebuilt rather than toggled when the tab changes.
    TabBtnTab(ProfileIcon icon, const QString& label, bool selected, const std::optional<QString>& badge)
        : selected_(selected) {
        const QColor color = selected ? kPrimaryTab : dash::tabGrey;
        auto* lay = new QHBoxLayout(this);
        // The bottom margin is 2 px larger than the top, leaving room for the 2.5 px underline
        // drawn in paintEvent.
        lay->setContentsMargins(12, 10, 12, 12);
        lay->setSpacing(7);
        lay->addWidget(dash::iconLabel(profileIcon(icon, color), 18));
        lay->addWidget(VP::plainLabel(label, 14, selected ? QFont::DemiBold : QFont::Medium, color));
        if (badge) {
            auto* b = dash::chip(*badge, selected ? kPrimaryTab : dash::tabGrey, 11);
            // The object name lets the badge be found separately from the tab label.
            b->setObjectName(QStringLiteral("tab-badge"));
            lay->addWidget(b);
        }
    }

protected:
    // Lets the base Clickable paint first, then draws the underline on top, only for the selected
    // tab.
    void paintEvent(QPaintEvent* event) override {
        dash::Clickable::paintEvent(event);
        if (!selected_)
            return;
        QPainter p(this);
        // The underline spans the full width and sits flush with the bottom edge: on a 40 px tall
        // button it covers y 37.5 to 40.
        p.fillRect(QRectF(0, height() - 2.5, width(), 2.5), kPrimaryTab);
    }

private:
    bool selected_;
};

// A grey info row: an icon plus word-wrapped text that takes all remaining width.
QWidget* infoLineTab(const QString& text) {
    auto* row = new QWidget;
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(16, 12, 16, 12);
    lay->setSpacing(8);
    // Aligned to the top so the icon stays beside the first line when the text wraps onto several
    // lines.
    lay->addWidget(dash::iconLabel(profileIcon(ProfileIcon::info, dash::grey), 16), 0, Qt::AlignTop);
    auto* label = VP::plainLabel(text, 12, QFont::Normal, dash::grey);
    label->setWordWrap(true);
    lay->addWidget(label, 1);
    return row;
}

// Builds one access-event table row. Cells are time, event pill, source, device and zone, matching
// accessColsTab. The odd flag is passed through for alternating rows.
QWidget* eventRowTab(const AccessEvent& e, bool odd) {
    auto* time = new QWidget;
    auto* tl = new QHBoxLayout(time);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(8);
    tl->addWidget(dash::cell(fmtDate(e.happenedAt)));
    tl->addWidget(dash::cell(fmtTime(e.happenedAt), dash::dark, QFont::Bold));
    // The pill colour comes from the tone for the event type. The icon is picked separately: the
    // four known types get specific icons, any other type keeps the circle.
    const profile::Tone tone = profile::accessEventTone(e.type);
    ProfileIcon icon = ProfileIcon::circle;
    if (e.type == QLatin1String("check_in"))
        icon = ProfileIcon::login;
    else if (e.type == QLatin1String("check_out"))
        icon = ProfileIcon::logout;
    else if (e.type == QLatin1String("break_start"))
        icon = ProfileIcon::coffee;
    else if (e.type == QLatin1String("break_end"))
        icon = ProfileIcon::workHistory;
    QWidget* event = pillTab({e.displayLabel(), tone}, profileIcon(icon, toneColor(tone)));
    // Prefers the human-readable source label and falls back to the raw source value. If both are
    // empty, the cell receives an empty optional.
    std::optional<QString> source = e.sourceLabel ? e.sourceLabel : e.source;
    QWidget* zone;
    // isInsideZone is tri-state. An unknown value gives a blank cell, true gives a green check,
    // and false gives a red location-off mark.
    if (!e.isInsideZone) {
        zone = dash::cell(std::nullopt);
    } else {
        zone = new QWidget;
        auto* zl = new QHBoxLayout(zone);
        zl->setContentsMargins(0, 0, 0, 0);
        zl->setSpacing(6);
        const bool in = *e.isInsideZone;
        const QColor c = in ? kGreenTab : kRedTab;
        zl->addWidget(
            dash::iconLabel(profileIcon(in ? ProfileIcon::check : ProfileIcon::locationOff, c), 16));
        zl->addWidget(dash::cell(in ? txtTab("prof.zone.in") : txtTab("prof.zone.out"), c, QFont::DemiBold));
    }
    return dash::tRow(accessColsTab(), {time, event, dash::cell(source), dash::cell(e.deviceName), zone},
                      false, odd);
}

// Builds one 32×32 pager button, either an icon button (when the icon is non-null) or a text
// button. The button is checkable only so the stylesheet's :checked rule can fill the current page
// blue.
QWidget* pagerButtonTab(const QString& text, const QIcon& icon, bool enabled, bool selected,
                        const QString& name, std::function<void()> action) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setFixedSize(32, 32);
    b->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!icon.isNull()) {
        b->setIcon(icon);
        b->setIconSize(QSize(16, 16));
    } else {
        b->setText(text);
    }
    b->setEnabled(enabled);
    // Clicking a checkable button flips its checked state, so the handler below puts it back to
    // the value given at build time.
    b->setCheckable(true);
    b->setChecked(selected);
    b->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid #E5E8EE; border-radius: 8px; background: white; "
                       "color: #1A2233; font-weight: 600; }"
                       "QToolButton:checked { background: #1F5FE0; color: white; border-color: #1F5FE0; }"
                       "QToolButton:disabled { color: #CFD5E0; }"));
    // Restores the checked state first, so the current page never appears unselected. It then
    // calls the action only for non-selected buttons, so clicking the current page does nothing.
    QObject::connect(b, &QToolButton::clicked, b, [b, selected, action] {
        b->setChecked(selected);
        if (!selected && action)
            action();
    });
    return b;
}

// Pager row for 1-based pages: a "first–last / total noun" caption, a previous button, the page
// window from profile::pageWindow, and a next button.
QWidget* simplePagerTab(int first, int last, int total, int current, int pages, const QString& noun,
                        std::function<void(int)> onPage) {
    auto* row = new QWidget;
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(16, 12, 16, 14);
    lay->setSpacing(6);
    auto* range = new QLabel;
    range->setObjectName(QStringLiteral("events-range"));
    // Rich text lets the last index be bold and the noun grey. Total and noun are HTML-escaped
    // because they are spliced into markup.
    range->setTextFormat(Qt::RichText);
    range->setText(QStringLiteral("%1–<b>%2</b> / %3&nbsp;&nbsp;<span style='color:#8A94A6'>%4</span>")
                       .arg(first)
                       .arg(last)
                       .arg(fmtMoneyNum(total).toHtmlEscaped(), noun.toHtmlEscaped()));
    range->setFont(VP::font(13));
    lay->addWidget(range);
    lay->addStretch(1);
    const QColor iconColor = dash::dark;
    // Previous is enabled only from page 2 on. On page 1 it is disabled, so current - 1 = 0 is
    // never requested.
    lay->addWidget(pagerButtonTab({}, profileIcon(ProfileIcon::chevronLeft, iconColor), current >= 2, false,
                                  QStringLiteral("events-prev"), [onPage, current] { onPage(current - 1); }));
    for (const std::optional<int>& n : profile::pageWindow(current, pages)) {
        // An empty entry in the page window is a gap between page runs and is drawn as an
        // ellipsis, not as a button.
        if (!n) {
            auto* gap = VP::plainLabel(QStringLiteral("…"), 13, QFont::Normal, dash::grey);
            gap->setFixedWidth(24);
            gap->setAlignment(Qt::AlignCenter);
            lay->addWidget(gap);
            continue;
        }
        const int page = *n;
        lay->addWidget(pagerButtonTab(QString::number(page), {}, true, page == current,
                                      QStringLiteral("events-page-%1").arg(page),
                                      [onPage, page] { onPage(page); }));
    }
    // Next is enabled only while current < pages. With pages = 5 it is disabled on page 5, so page
    // 6 is never requested.
    lay->addWidget(pagerButtonTab({}, profileIcon(ProfileIcon::chevronRight, iconColor), current < pages,
                                  false, QStringLiteral("events-next"),
                                  [onPage, current] { onPage(current + 1); }));
    return row;
}

// A small caption-over-value block used for each term of the salary estimate equation.
QWidget* estimatePartTab(const QString& caption, const QString& value, const QColor& color, int size = 15) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(VP::plainLabel(caption, 12, QFont::Normal, dash::grey));
    v->addWidget(VP::plainLabel(value, size, QFont::Bold, color));
    return box;
}

// Large grey operator sign (+, =, −) placed between estimate terms.
QWidget* signTab(const QString& s) {
    return VP::plainLabel(s, 18, QFont::Bold, dash::grey);
}

// Renders the salary estimate as an equation: [base + percent + piece =] total − advances = to
// receive. An optional explanatory basis line follows.
QWidget* estimatePanelTab(const SalaryEstimate& e) {
    auto* outer = new QWidget;
    auto* ol = new QVBoxLayout(outer);
    ol->setContentsMargins(16, 16, 16, 4);
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("salary-estimate"));
    // Needed so the plain QWidget actually paints the stylesheet's background and border.
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral(
        "QWidget#salary-estimate { background: #EEF4FF; border: 1px solid #D6E2FB; border-radius: 12px; }"));
    ol->addWidget(panel);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(10);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(dash::iconLabel(profileIcon(ProfileIcon::calculator, kPrimaryTab), 18));
    QString t = txtTab("prof.est.title");
    // The title gains " — <month>" only when the estimate names a month.
    if (e.month)
        t += QStringLiteral(" — ") + fmtMonthKey(*e.month);
    title->addWidget(VP::plainLabel(t, 14, QFont::Bold, dash::dark));
    title->addStretch(1);
    v->addLayout(title);

    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    auto money = [](double d) { return fmtMoneyNum(d) + QLatin1Char(' ') + Fmt::currency(); };
    // Tracks whether a term was already shown, so "+" goes only between shown terms and the
    // leading "=" only appears when at least one term was shown.
    bool any = false;
    const QList<QPair<const char*, double>> parts{
        {"prof.est.base", e.base}, {"prof.est.percent", e.percentPart}, {"prof.est.piece", e.piece}};
    for (const auto& part : parts) {
        // Zero or negative parts are dropped. With base 1000, percent 0 and piece 200, the line
        // reads "base + piece = total".
        if (part.second <= 0)
            continue;
        if (any)
            line->addWidget(signTab(QStringLiteral("+")));
        line->addWidget(estimatePartTab(txtTab(part.first), money(part.second), dash::dark));
        any = true;
    }
    if (any)
        line->addWidget(signTab(QStringLiteral("=")));
    // The total is shown as given by the estimate, not summed from the shown parts here.
    line->addWidget(estimatePartTab(txtTab("prof.est.total"), fmtMoney(e.total), dash::dark));
    line->addWidget(signTab(QStringLiteral("−")));
    // Advances turn amber when any were taken, and stay dark when the amount is zero.
    line->addWidget(estimatePartTab(txtTab("prof.est.advances"), fmtMoney(e.advances),
                                    e.advances > 0 ? kAmberTab : dash::dark));
    line->addWidget(signTab(QStringLiteral("=")));
    // The to-receive amount is green and uses the larger 18 pt value font, as the result of the
    // equation.
    line->addWidget(estimatePartTab(txtTab("prof.est.toReceive"), fmtMoney(e.toReceive), kGreenTab, 18));
    line->addStretch(1);
    v->addLayout(line);
    if (e.basis) {
        auto* basis = VP::plainLabel(*e.basis, 12, QFont::Normal, dash::grey);
        basis->setWordWrap(true);
        v->addWidget(basis);
    }
    return outer;
}

// A bar filled to a share in a colour on light grey.
class ShareBarTab : public QWidget {
public:
    // The share is stored as given and clamped only when painting. The bar height is fixed at 8
    // px.
    ShareBarTab(double share, const QColor& color) : share_(share), color_(color) { setFixedHeight(8); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xEE, 0xF1, 0xF5));
        p.drawRoundedRect(rect(), 4, 4);
        p.setBrush(color_);
        // The fill width is the widget width times the share clamped to [0, 1]. A 200 px bar with
        // share 0.25 fills 50 px, and a share of 1.3 fills all 200 px.
        p.drawRoundedRect(QRectF(0, 0, width() * std::clamp(share_, 0.0, 1.0), height()), 4, 4);
    }

private:
    double share_;
    QColor color_;
};

} // namespace

// Builds the horizontal tab strip. The selected tab comes from controller->tab(). On the orders
// tab the strip adds an "open all" button, and on the access tab it adds a busy indicator while
// events load.
QWidget* buildProfileTabBar(ProfileController* controller, const MeOverview& overview,
                            const OpenOrders& onOpenOrders) {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("ptab-bar"));
    auto* lay = new QHBoxLayout(bar);
    lay->setContentsMargins(8, 4, 12, 0);
    lay->setSpacing(2);
    // Click handlers hold a QPointer, so a click after the controller is destroyed does nothing
    // instead of touching a dead object.
    QPointer<ProfileController> ctl(controller);
    struct Def {
        ProfileTab tab;
        const char* key;
        ProfileIcon icon;
        std::optional<QString> badge;
    };
    std::optional<QString> accessBadge;
    // The access badge shows the total event count only once an events page has been loaded. Until
    // then the tab has no badge.
    if (controller->events())
        accessBadge = fmtMoneyNum(controller->events()->total);
    // Badge rules differ per tab. Attendance shows the number of days and is hidden when there are
    // none. Salary never has a badge. Orders always shows its count, even 0.
    const QList<Def> defs{
        {ProfileTab::attendance, "prof.tab.attendance", ProfileIcon::calendar,
         overview.attendance.days.isEmpty()
             ? std::nullopt
             : std::optional<QString>(QString::number(overview.attendance.days.size()))},
        {ProfileTab::access, "prof.tab.access", ProfileIcon::door, accessBadge},
        {ProfileTab::salary, "prof.tab.salary", ProfileIcon::payments, std::nullopt},
        {ProfileTab::orders, "prof.tab.orders", ProfileIcon::receipt,
         fmtMoneyNum(static_cast<double>(overview.orders.count))},
    };
    for (const Def& d : defs) {
        auto* btn = new TabBtnTab(d.icon, txtTab(d.key), controller->tab() == d.tab, d.badge);
        // The object name is derived from profile::tabName, giving each tab button a stable
        // "ptab-…" identifier.
        btn->setObjectName(QStringLiteral("ptab-") + profile::tabName(d.tab));
        const ProfileTab tab = d.tab;
        // The bar is the connection context, so the connection is dropped when the bar is deleted.
        QObject::connect(btn, &dash::Clickable::clicked, bar, [ctl, tab] {
            if (ctl)
                ctl->setTab(tab);
        });
        lay->addWidget(btn);
    }
    lay->addStretch(1);
    if (controller->tab() == ProfileTab::orders) {
        auto* all = new QPushButton(profileIcon(ProfileIcon::openNew, Qt::white), txtTab("prof.openAll"));
        all->setObjectName(QStringLiteral("orders-open-all"));
        VP::makeFilled(all);
        // The range is captured by value when the bar is built. A later change of range takes
        // effect only once the bar is built again.
        const auto range = controller->range();
        QObject::connect(all, &QPushButton::clicked, bar, [onOpenOrders, range] {
            if (onOpenOrders)
                onOpenOrders(OrdersJump{range.first, range.second, {}});
        });
        lay->addWidget(all);
    }
    if (controller->tab() == ProfileTab::access && controller->eventsLoading()) {
        auto* spin = new QProgressBar;
        spin->setObjectName(QStringLiteral("events-loading"));
        // A 0–0 range puts QProgressBar into its indeterminate busy mode.
        spin->setRange(0, 0);
        spin->setTextVisible(false);
        spin->setFixedSize(60, 4);
        lay->addWidget(spin);
    }
    return bar;
}

// Attendance tab: five summary stats, the header row, then either an empty box or one row per day.
QList<QWidget*> attendanceSlivers(const MeOverview& overview) {
    const AttendanceStats& a = overview.attendance;
    QList<QWidget*> out;
    std::optional<QColor> punctColor;
    // Punctuality is coloured only when punctualityTone yields a tone for the value. Otherwise the
    // stat keeps its default colour.
    if (const auto tone = profile::punctualityTone(a.punctualityPercent))
        punctColor = toneColor(*tone);
    // Rounded to a whole percent, so 87.5 shows as "88%". A missing value shows a dash.
    const QString punct = a.punctualityPercent
                              ? QString::number(std::llround(*a.punctualityPercent)) + QLatin1Char('%')
                              : QStringLiteral("—");
    out << dash::miniStats({
        {txtTab("prof.att.avgIn"), a.avgFirstIn.value_or(QStringLiteral("—")), std::nullopt},
        {txtTab("prof.att.avgOut"), a.avgLastOut.value_or(QStringLiteral("—")), std::nullopt},
        {txtTab("prof.att.punctuality"), punct, punctColor},
        {txtTab("prof.att.lateTotal"), fmtHoursLong(a.lateMinutes),
         a.lateMinutes >= 1 ? std::optional<QColor>(kAmberTab) : std::nullopt},
        {txtTab("prof.att.overtime"), fmtHoursLong(a.overtimeMinutes), std::nullopt},
    });
    out << dash::headerRow(attendanceColsTab());
    if (a.days.isEmpty()) {
        out << dash::emptyBox(profileIcon(ProfileIcon::calendar, dash::grey), txtTab("prof.att.empty"),
                              txtTab("prof.att.empty.hint"));
        return out;
    }
    // The localised short weekday names are fetched once and indexed by QDate::dayOfWeek, where
    // Monday is 1 and Sunday is 7.
    const QStringList weekdays = Fmt::weekdaysShort();
    for (int i = 0; i < a.days.size(); ++i) {
        const AttendanceDay& d = a.days[i];
        auto* date = new QWidget;
        auto* dl = new QHBoxLayout(date);
        dl->setContentsMargins(0, 0, 0, 0);
        dl->setSpacing(6);
        // dayOfWeek returns 0 for an invalid date. The range check then gives an empty label
        // instead of reading index −1, and value() also yields empty if the list is short.
        const int wd = d.date.dayOfWeek();
        auto* wdLabel = dash::cell(wd >= 1 && wd <= 7 ? weekdays.value(wd - 1) : QString(),
                                   wd == 7 ? kRedTab : dash::grey, QFont::DemiBold);
        wdLabel->setFixedWidth(30);
        dl->addWidget(wdLabel);
        dl->addWidget(dash::cell(fmtDate(d.date)));
        // Any lateness of at least one minute colours the arrival time amber and bold, and also
        // fills the late column.
        const bool late = d.lateMinutes >= 1;
        QWidget* in = d.firstIn ? dash::cell(fmtTime(d.firstIn), late ? kAmberTab : dash::dark,
                                             late ? QFont::Bold : QFont::Normal)
                                : dash::cell(std::nullopt);
        // Named out2 because out is already the returned widget list.
        QWidget* out2 = d.lastOut ? dash::cell(fmtTime(d.lastOut)) : dash::cell(std::nullopt);
        QWidget* worked = d.workedMinutes >= 1 ? dash::cell(fmtHm(d.workedMinutes), dash::dark, QFont::Bold)
                                               : dash::cell(std::nullopt);
        QWidget* lateCell =
            late ? dash::cell(txtTab("fmt.m", {{QStringLiteral("m"), d.lateMinutes}}), kAmberTab, QFont::Bold)
                 : dash::cell(std::nullopt);
        QWidget* over =
            d.overtimeMinutes >= 1 ? dash::cell(fmtHm(d.overtimeMinutes)) : dash::cell(std::nullopt);
        // App time is stored in seconds and shown in minutes, rounded half away from zero: 90 s
        // becomes 2 min, 29 s becomes 0 min. Below 1 s the cell is blank.
        QWidget* app = d.appSeconds >= 1
                           ? dash::cell(fmtHm(std::llround(static_cast<double>(d.appSeconds) / 60.0)))
                           : dash::cell(std::nullopt);
        out << dash::tRow(
            attendanceColsTab(),
            {date, in, out2, worked, lateCell, over, app, pillTab(profile::attendanceStatus(d))}, false,
            i % 2 == 1);
    }
    return out;
}

// Access tab: an info line and the header, then one of four states. If no page is loaded and there
// is an error, a retry box is shown. If no page is loaded yet, six skeleton rows are shown. A
// loaded page with no items gives an empty box, otherwise one row per event. A pager follows
// whenever the page reports events.
QList<QWidget*> accessSlivers(ProfileController* controller) {
    QList<QWidget*> out;
    out << infoLineTab(txtTab("prof.events.info"));
    out << dash::headerRow(accessColsTab());
    QPointer<ProfileController> ctl(controller);
    const auto& page = controller->events();
    // The error box appears only while no page is held. If a previous page is still available, it
    // stays on screen instead.
    if (!page && controller->eventsError()) {
        auto* retry = new QPushButton(profileIcon(ProfileIcon::refresh, kPrimaryTab), txtTab("c.retry"));
        retry->setObjectName(QStringLiteral("events-retry"));
        QObject::connect(retry, &QPushButton::clicked, retry, [ctl] {
            if (ctl)
                ctl->loadEvents(ctl->eventsPage(), true);
        });
        out << dash::emptyBox(profileIcon(ProfileIcon::cloudOff, kRedTab), txtTab("prof.events.error"),
                              *controller->eventsError(), retry, kRedTab);
    } else if (!page) {
        for (int r = 0; r < 6; ++r) {
            QList<QWidget*> cells;
            for (const TCol& c : accessColsTab())
                cells << new SkeletonBox(c.width ? std::optional<int>(*c.width - 40) : std::optional<int>(90),
                                         12, 6);
            out << dash::tRow(accessColsTab(), cells, false, r % 2 == 1);
        }
    } else if (page->items.isEmpty()) {
        out << dash::emptyBox(profileIcon(ProfileIcon::door, dash::grey), txtTab("prof.events.empty"));
    } else {
        for (int i = 0; i < page->items.size(); ++i)
            out << eventRowTab(page->items[i], i % 2 == 1);
    }
    // The pager is shown only for a loaded page with a positive total. An empty result therefore
    // gets no "0 of 0" pager.
    if (page && page->total > 0) {
        out << simplePagerTab(
            page->firstIndex(), page->lastIndex(), page->total, controller->eventsPage(), page->totalPages,
            l10n::trp(QStringLiteral("prof.events.noun"), {{QStringLiteral("n"), page->total}}),
            [ctl](int n) {
                if (ctl)
                    ctl->loadEvents(n);
            });
    }
    return out;
}

// Salary tab: the optional estimate panel, the per-month table, then the advance history with its
// total. An 8 px spacer closes the list.
QList<QWidget*> salarySlivers(const MeOverview& overview) {
    QList<QWidget*> out;
    if (overview.estimate)
        out << estimatePanelTab(*overview.estimate);
    out << dash::sectionTitle(txtTab("prof.sal.byMonth"));
    out << dash::headerRow(salaryColsTab());
    if (overview.salaryMonths.isEmpty()) {
        out << dash::emptyBox(profileIcon(ProfileIcon::receipt, dash::grey), txtTab("prof.sal.empty"));
    } else {
        for (int i = 0; i < overview.salaryMonths.size(); ++i) {
            const SalaryMonth& m = overview.salaryMonths[i];
            // Zero or negative amounts render as blank cells rather than "0", so only months with
            // movement show figures.
            auto amount = [](double v, const QColor& c) {
                return v > 0 ? dash::cell(fmtMoneyNum(v), c, QFont::Bold) : dash::cell(std::nullopt);
            };
            out << dash::tRow(salaryColsTab(),
                              {dash::cell(fmtMonthKey(m.month), dash::dark, QFont::Bold),
                               amount(m.total, dash::dark), amount(m.advances, kAmberTab),
                               amount(m.paid, kGreenTab), amount(m.remaining, dash::dark),
                               pillTab(profile::salaryStatus(m.status))},
                              false, i % 2 == 1);
        }
    }
    // The advances total is built only when there are advances. Otherwise sectionTitle receives
    // nullptr for its trailing widget.
    QWidget* total = nullptr;
    if (!overview.advances.isEmpty()) {
        total = new QLabel;
        auto* l = static_cast<QLabel*>(total);
        l->setTextFormat(Qt::RichText);
        l->setText(
            QStringLiteral("<span style='color:#8A94A6'>%1: </span><b style='font-weight:800'>%2</b>")
                .arg(txtTab("c.total").toHtmlEscaped(), fmtMoney(overview.advancesTotal).toHtmlEscaped()));
        l->setFont(VP::font(14));
    }
    out << dash::sectionTitle(txtTab("prof.adv.history"), total);
    out << dash::headerRow(advanceColsTab());
    if (overview.advances.isEmpty()) {
        QWidget* empty = dash::emptyBox(profileIcon(ProfileIcon::savings, dash::grey),
                                        txtTab("prof.adv.empty"), txtTab("prof.adv.empty.hint"));
        empty->setObjectName(QStringLiteral("advances-empty"));
        out << empty;
    } else {
        for (int i = 0; i < overview.advances.size(); ++i) {
            const Advance& a = overview.advances[i];
            std::optional<QString> method;
            // Shows the localised label for a known payment method and falls back to the raw
            // method value when there is no label for it.
            if (a.method)
                method = profile::advanceMethodLabel(*a.method).value_or(*a.method);
            out << dash::tRow(
                advanceColsTab(),
                {dash::cell(a.date ? fmtDate(*a.date) : std::optional<QString>()),
                 dash::cell(a.month ? std::optional<QString>(fmtMonthKey(*a.month)) : std::nullopt),
                 dash::cell(fmtMoneyNum(a.amount), dash::dark, QFont::Bold), dash::cell(method),
                 dash::cell(a.comment)},
                false, i % 2 == 1);
        }
    }
    auto* gap = new QWidget;
    gap->setFixedHeight(8);
    out << gap;
    return out;
}

QList<QWidget*> ordersSlivers(ProfileController* controller, const MeOverview& overview,
                              const OpenOrders& onOpenOrders) {
    // Orders tab: six count stats, a divider, one clickable row per status with a share bar, then
    // an info line with total, paid and debt amounts.
    const OrdersStats& o = overview.orders;
    const auto rows = profile::orderStatusRows(o);
    // Bars are scaled against the largest status count, not the sum, so the biggest status fills
    // its bar. Counts 8 and 4 give shares 1.0 and 0.5. Starting at 1 keeps the divisor non-zero
    // when all counts are 0.
    qint64 scale = 1;
    for (const auto& r : rows)
        scale = std::max(scale, r.second.count);
    const auto range = controller->range();
    QList<QWidget*> out;
    out << dash::miniStats({
        {txtTab("prof.ord.total"), countTab(o.count), std::nullopt},
        {txtTab("prof.ord.active"), QString::number(o.active), kBlueTab},
        {txtTab("prof.ord.completed"), QString::number(o.completed), kGreenTab},
        {txtTab("prof.ord.cancelled"), QString::number(o.cancelled), dash::tabGrey},
        {txtTab("prof.ord.overdue"), QString::number(o.overdue),
         o.overdue >= 1 ? std::optional<QColor>(kRedTab) : std::nullopt},
        {txtTab("prof.ord.drafts"), QString::number(o.drafts),
         o.drafts >= 1 ? std::optional<QColor>(kAmberTab) : std::nullopt},
    });
    auto* divider = new QWidget;
    auto* dl = new QVBoxLayout(divider);
    dl->setContentsMargins(16, 0, 16, 0);
    dl->addWidget(VP::makeDivider());
    out << divider;
    if (rows.isEmpty()) {
        out << dash::emptyBox(profileIcon(ProfileIcon::receipt, dash::grey), txtTab("prof.ord.empty"));
    } else {
        for (const auto& r : rows) {
            // The code is copied so that the click lambda owns its own status code.
            const QString code = r.first;
            auto* row = new dash::Clickable;
            row->setObjectName(QStringLiteral("status-row-") + code);
            row->setFixedHeight(44);
            auto* lay = new QHBoxLayout(row);
            lay->setContentsMargins(16, 0, 16, 0);
            lay->setSpacing(12);
            const QColor color = statusColor(code);
            auto* dot = new QWidget;
            dot->setFixedSize(10, 10);
            // A 10 px square with a 5 px radius draws as a round dot in the status colour.
            dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(color.name()));
            lay->addWidget(dot);
            auto* label = dash::cell(statusLabel(code), dash::dark, QFont::DemiBold);
            label->setFixedWidth(190);
            lay->addWidget(label);
            lay->addWidget(
                new ShareBarTab(static_cast<double>(r.second.count) / static_cast<double>(scale), color), 1);
            auto* n = dash::cell(countTab(r.second.count), dash::dark, QFont::Bold);
            n->setFixedWidth(56);
            n->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            lay->addWidget(n);
            auto* sum = dash::cell(fmtMoney(r.second.amount));
            sum->setFixedWidth(170);
            sum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            lay->addWidget(sum);
            lay->addWidget(dash::iconLabel(profileIcon(ProfileIcon::chevronRight, dash::grey), 16));
            QObject::connect(row, &dash::Clickable::clicked, row, [onOpenOrders, range, code] {
                if (onOpenOrders)
                    onOpenOrders(OrdersJump{range.first, range.second, {code}});
            });
            out << row;
        }
    }
    // The hint and the totals sentence are joined into one wrapped info line with a single space
    // between them.
    out << infoLineTab(txtTab("prof.ord.hint") + QLatin1Char(' ') +
                       txtTab("prof.ord.totals", {{QStringLiteral("total"), fmtMoney(o.totalAmount)},
                                                  {QStringLiteral("paid"), fmtMoney(o.paidAmount)},
                                                  {QStringLiteral("debt"), fmtMoney(o.debtAmount)}}));
    return out;
}
