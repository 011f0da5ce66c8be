/*
 * Builds the widgets of the profile dashboard: the period bar, the header card, the KPI tile grid,
 * the recommendations card, a loading skeleton and the custom date-range dialog. Helpers in the
 * anonymous namespace make the small blocks (initials badge, icon-and-text rows, info cells, the
 * today block, KPI tiles, recommendation items) that the public builders arrange in grid and box
 * layouts. Each builder creates a new widget with no parent and returns it, so the caller's layout
 * takes ownership. Only the period bar talks to ProfileController: its buttons call setPeriod,
 * setCustomRange or refresh through a QPointer, and the custom segment runs ProfileRangeDialog
 * modally.
 */
#include "profile/ui/profile_sections.h"

#include "core/formats.h"
#include "l10n/l10n.h"
#include "profile/dashboard_rules.h"
#include "profile/profile_controller.h"
#include "profile/ui/dashboard_widgets.h"
#include "profile/ui/profile_icons.h"
#include "ui/elided_label.h"
#include "ui/pill.h"
#include "ui/skeleton_box.h"
#include "ui/theme.h"
#include "ui/vp_card.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Accent colours shared by several badges, pills and tiles below; kRedSec also colours the
// dialog's invalid-range message.
const QColor kPrimarySec(0x1F, 0x5F, 0xE0);
const QColor kGreenSec(0x16, 0xA3, 0x4A);
const QColor kRedSec(0xDC, 0x26, 0x26);
const QColor kAmberSec(0xD9, 0x77, 0x06);

// Looks up a translation by a Latin-1 key, with optional named parameters substituted into it.
QString txtSec(const char* key, const TrParams& params = {}) {
    return l10n::tr(QLatin1String(key), params);
}

// Same lookup routed through l10n::trp; the builders use it for the counted phrases (late days,
// active days, advance count).
QString txtpSec(const char* key, const TrParams& params) {
    return l10n::trp(QLatin1String(key), params);
}

// The round badge with the initials on the brand gradient.
class InitialsBadgeSec : public QWidget {
public:
    // The fixed 64×64 size keeps the ellipse drawn in paintEvent a circle.
    explicit InitialsBadgeSec(const QString& initials) : initials_(initials) { setFixedSize(64, 64); }

protected:
    // Fills the whole widget as an ellipse with the brand gradient, then draws the initials
    // centred in white bold on top.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(VP::brandGradient(rect()));
        p.drawEllipse(rect());
        p.setPen(Qt::white);
        p.setFont(VP::font(22, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, initials_);
    }

private:
    QString initials_;
};

// A 15-px grey icon followed by a label with stretch 1, so a long phone or login is elided instead
// of widening the header line.
QWidget* iconTextSec(ProfileIcon icon, const QString& text) {
    auto* w = new QWidget;
    auto* lay = new QHBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(5);
    lay->addWidget(dash::iconLabel(profileIcon(icon, dash::grey), 15));
    auto* l = new ElidedLabel(text);
    l->setFont(VP::font(13));
    VP::setTextColor(l, dash::tabGrey);
    lay->addWidget(l, 1);
    return w;
}

// Caption above value; the Ignored horizontal policy lets the layout squeeze the cell below its
// text width, and the ElidedLabels then cut the text with an ellipsis.
QWidget* infoCellSec(const QString& label, const QString& value) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);
    auto* l = new ElidedLabel(label);
    l->setFont(VP::font(12));
    VP::setTextColor(l, dash::grey);
    v->addWidget(l);
    auto* val = new ElidedLabel(value);
    val->setFont(VP::font(14, QFont::DemiBold));
    VP::setTextColor(val, dash::dark);
    v->addWidget(val);
    w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return w;
}

// The status label and its tone come from the dashboard rules; the tone's colour tints the box at
// 7% alpha and its border at 25%.
QWidget* todayBlockSec(const TodayStatus& today) {
    const profile::Label status = profile::todayStatusLabel(today.status);
    const QColor color = toneColor(status.tone);
    ProfileIcon icon = ProfileIcon::clock;
    // Status ishda picks the briefcase, tushlikda the restaurant, ketgan the sign-out icon; any
    // other status keeps the clock.
    if (today.status == QLatin1String("ishda"))
        icon = ProfileIcon::briefcase;
    else if (today.status == QLatin1String("tushlikda"))
        icon = ProfileIcon::restaurant;
    else if (today.status == QLatin1String("ketgan"))
        icon = ProfileIcon::signOut;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("profile-today"));
    // A plain QWidget paints its stylesheet background only with WA_StyledBackground; the selector
    // names the object so child labels don't take the tinted box.
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(
        QStringLiteral("QWidget#profile-today { background: rgba(%1,%2,%3,0.07); border: 1px solid "
                       "rgba(%1,%2,%3,0.25); border-radius: 12px; }")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue()));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(14, 10, 14, 10);
    v->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(VP::plainLabel(txtSec("c.today"), 12, QFont::DemiBold, dash::grey));
    top->addWidget(new Pill(status.text, color, profileIcon(icon, color), true), 1);
    v->addLayout(top);
    auto* times = new QHBoxLayout;
    times->setSpacing(18);
    // A missing time keeps its formatted text from fmtTime but is drawn in grey rather than dark.
    auto timeCell = [](const QString& caption, const std::optional<QDateTime>& t) {
        auto* w = new QWidget;
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(1);
        l->addWidget(VP::plainLabel(caption, 11, QFont::Normal, dash::grey));
        l->addWidget(VP::plainLabel(fmtTime(t), 16, QFont::Bold, t ? dash::dark : dash::grey));
        return w;
    };
    times->addWidget(timeCell(txtSec("prof.in"), today.firstIn));
    times->addWidget(timeCell(txtSec("prof.out"), today.lastOut));
    times->addStretch(1);
    v->addLayout(times);
    box->setMinimumWidth(200);
    return box;
}

// One KPI card: badge, title, optional info icon and optional delta chip in a head row, then a
// fitted value and a one-line subtitle. The key is both the object name and the stylesheet
// selector, so the card decoration stays on the tile and doesn't spread to its children.
QWidget* kpiTileSec(const char* key, ProfileIcon icon, const QColor& accent, const QString& title,
                    const QString& value, const std::optional<QString>& subtitle,
                    const std::optional<QColor>& subtitleColor = std::nullopt,
                    std::optional<double> delta = std::nullopt,
                    const std::optional<QString>& deltaTip = std::nullopt, const QString& tooltip = {}) {
    auto* tile = new QWidget;
    tile->setObjectName(QLatin1String(key));
    tile->setAttribute(Qt::WA_StyledBackground, true);
    tile->setStyleSheet(
        QStringLiteral("QWidget#%1 { %2 }").arg(QLatin1String(key), vpCardDecoration(14).styleSheet()));
    tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* v = new QVBoxLayout(tile);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* badge = new QLabel;
    badge->setFixedSize(30, 30);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(profileIcon(icon, accent).pixmap(QSize(17, 17)));
    badge->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,0.12); border-radius: 9px;")
                             .arg(accent.red())
                             .arg(accent.green())
                             .arg(accent.blue()));
    head->addWidget(badge);
    auto* t = new ElidedLabel(title);
    t->setFont(VP::font(13, QFont::DemiBold));
    VP::setTextColor(t, dash::tabGrey);
    head->addWidget(t, 1);
    // The info icon appears only for a non-empty tooltip; the salary tile is the only caller that
    // passes one.
    if (!tooltip.isEmpty()) {
        auto* info = dash::iconLabel(profileIcon(ProfileIcon::info, dash::grey), 16);
        info->setObjectName(QStringLiteral("kpi-info"));
        info->setToolTip(plainTextToolTip(tooltip));
        head->addWidget(info);
    }
    // With a delta, its tip goes on the chip; with no delta but a tip, the tip goes on the whole
    // tile so it is still reachable.
    if (delta) {
        const profile::Label d = profile::deltaChip(*delta);
        auto* c = dash::chip(d.text, toneColor(d.tone), 11);
        c->setObjectName(QStringLiteral("kpi-delta"));
        if (deltaTip)
            c->setToolTip(plainTextToolTip(*deltaTip));
        head->addWidget(c);
    } else if (deltaTip) {
        tile->setToolTip(plainTextToolTip(*deltaTip));
    }
    v->addLayout(head);
    auto* val = new dash::FitLabel(value, 22, dash::dark);
    val->setObjectName(QStringLiteral("kpi-value"));
    v->addWidget(val);
    // A missing subtitle becomes an empty label whose minimum height stays one text line, so tiles
    // with and without subtitles in the same grid row keep equal heights.
    auto* sub = new ElidedLabel(subtitle.value_or(QString()));
    sub->setObjectName(QStringLiteral("kpi-subtitle"));
    sub->setFont(VP::font(12));
    VP::setTextColor(sub, subtitleColor.value_or(dash::grey));
    sub->setMinimumHeight(QFontMetrics(sub->font()).height());
    v->addWidget(sub);
    return tile;
}

// Level warn gives amber and a warning icon, success gives green and a check; any other level
// keeps blue and a bulb.
QWidget* recItemSec(const Recommendation& r) {
    QColor color(0x25, 0x63, 0xEB);
    ProfileIcon icon = ProfileIcon::bulb;
    if (r.level == QLatin1String("warn")) {
        color = kAmberSec;
        icon = ProfileIcon::warning;
    } else if (r.level == QLatin1String("success")) {
        color = kGreenSec;
        icon = ProfileIcon::checkCircle;
    }
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("rec-item"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("QWidget#rec-item { background: rgba(%1,%2,%3,0.07); border: 1px solid "
                                      "rgba(%1,%2,%3,0.22); border-radius: 10px; }")
                           .arg(color.red())
                           .arg(color.green())
                           .arg(color.blue()));
    auto* lay = new QHBoxLayout(box);
    lay->setContentsMargins(12, 10, 12, 10);
    lay->setSpacing(10);
    // The icon is top-aligned so it stays beside the first line when the text wraps.
    lay->addWidget(dash::iconLabel(profileIcon(icon, color), 18), 0, Qt::AlignTop);
    auto* text = VP::plainLabel(r.text, 13, QFont::Normal, dash::dark);
    text->setWordWrap(true);
    lay->addWidget(text, 1);
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return box;
}

} // namespace

// The controller is read directly while building (range, period), so it must be non-null here; the
// click handlers instead hold a QPointer and do nothing once the controller is gone.
QWidget* buildProfilePeriodBar(ProfileController* controller, bool narrow) {
    QPointer<ProfileController> ctl(controller);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("profile-period-bar"));
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);

    auto* left = new QWidget;
    auto* ll = new QHBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(10);
    auto* badge = new QLabel;
    badge->setFixedSize(38, 38);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(profileIcon(ProfileIcon::insights, kPrimarySec).pixmap(QSize(20, 20)));
    badge->setStyleSheet(QStringLiteral("background: #E8F0FE; border-radius: 11px;"));
    ll->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(VP::plainLabel(txtSec("prof.period.title"), 12, QFont::Normal, dash::grey));
    const auto range = controller->range();
    // daysTo counts the gap, so one is added for an inclusive count: the 1st to the 7th gives 6 +
    // 1 = 7 days.
    const qint64 days = range.first.daysTo(range.second) + 1;
    auto* rangeLabel = new ElidedLabel(fmtRangeHuman(range.first, range.second) + QStringLiteral(" · ") +
                                       Fmt::daysWord(days));
    rangeLabel->setObjectName(QStringLiteral("profile-range"));
    rangeLabel->setFont(VP::font(15, QFont::Bold));
    VP::setTextColor(rangeLabel, dash::dark);
    texts->addWidget(rangeLabel);
    ll->addLayout(texts, 1);
    left->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    left->setMinimumWidth(180);

    auto* segs = new QWidget;
    segs->setObjectName(QStringLiteral("period-segments"));
    segs->setAttribute(Qt::WA_StyledBackground, true);
    segs->setStyleSheet(QStringLiteral(
        "QWidget#period-segments { background: white; border: 1px solid #E5E8EE; border-radius: 10px; }"
        "QPushButton { border: none; border-radius: 7px; padding: 6px 12px; color: #5A6478; "
        "font-weight: 600; background: transparent; }"
        "QPushButton:hover { background: #F3F6FC; }"
        "QPushButton:checked { background: #1F5FE0; color: white; }"));
    auto* sl = new QHBoxLayout(segs);
    sl->setContentsMargins(3, 3, 3, 3);
    sl->setSpacing(2);
    // One checkable segment per period, checked from the controller's period at build time. The
    // segments are not in a button group, so a click sets only its own checked state; the others
    // are not unchecked here.
    for (ProfilePeriod period : profile::allPeriods) {
        const QString name = profile::periodName(period);
        // Both the translation key and the object name are built from profile::periodName, e.g.
        // prof.period.<name> and period-<name>.
        auto* seg = new QPushButton(l10n::tr(QStringLiteral("prof.period.") + name));
        seg->setObjectName(QStringLiteral("period-") + name);
        seg->setCheckable(true);
        seg->setChecked(controller->period() == period);
        seg->setCursor(Qt::PointingHandCursor);
        // The icon is drawn white on the checked segment to stand out against its filled
        // background, and grey otherwise.
        if (period == ProfilePeriod::custom) {
            seg->setIcon(profileIcon(ProfileIcon::dateRange,
                                     controller->period() == period ? QColor(Qt::white) : dash::tabGrey));
            // A click has already toggled the check; it is reset to whether the controller is
            // currently custom, so cancelling the picker leaves the segment as it was.
            QObject::connect(seg, &QPushButton::clicked, seg, [ctl, seg] {
                seg->setChecked(ctl && ctl->period() == ProfilePeriod::custom);
                if (!ctl)
                    return;
                // The page may be rebuilt while the picker is open: only the controller is used
                // after it closes.
                const QPointer<ProfileController> controller = ctl;
                const auto r = controller->range();
                const QDate today = controller->today();
                // The dialog opens with its end clamped to today, since its date edits accept no
                // later date: a range ending on the 31st with today the 15th opens ending on the
                // 15th.
                ProfileRangeDialog dialog(r.first, std::min(r.second, today), today, seg->window());
                if (dialog.exec() != QDialog::Accepted || !controller)
                    return;
                // The picked dates pass through profile::clampCustomRange before reaching the
                // controller.
                const auto picked = profile::clampCustomRange(dialog.start(), dialog.end());
                controller->setCustomRange(picked.first, picked.second);
            });
        } else {
            QObject::connect(seg, &QPushButton::clicked, seg, [ctl, seg, period] {
                // Forces the check on, since clicking an already checked segment would otherwise
                // uncheck it.
                seg->setChecked(true);
                if (ctl)
                    ctl->setPeriod(period);
            });
        }
        sl->addWidget(seg);
    }

    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("profile-refresh"));
    refresh->setIcon(profileIcon(ProfileIcon::refresh, dash::tabGrey));
    refresh->setIconSize(QSize(18, 18));
    refresh->setFixedSize(38, 38);
    refresh->setToolTip(txtSec("c.refresh"));
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setStyleSheet(
        QStringLiteral("QToolButton { background: white; border: 1px solid #E5E8EE; border-radius: "
                       "10px; } QToolButton:hover { background: #F3F6FC; }"));
    QObject::connect(refresh, &QToolButton::clicked, refresh, [ctl] {
        if (ctl)
            ctl->refresh();
    });

    // Narrow puts the title block and refresh on the first row and the segments on a second row
    // spanning both columns, left-aligned; wide puts all three on one row. Column 0 stretches in
    // both, so the title block takes the spare width.
    if (narrow) {
        grid->addWidget(left, 0, 0);
        grid->addWidget(refresh, 0, 1);
        grid->addWidget(segs, 1, 0, 1, 2, Qt::AlignLeft);
        grid->setColumnStretch(0, 1);
    } else {
        grid->addWidget(left, 0, 0);
        grid->addWidget(segs, 0, 1);
        grid->addWidget(refresh, 0, 2);
        grid->setColumnStretch(0, 1);
    }
    return bar;
}

// The header card: headerInfo derives the name, role, contacts and tenure from the profile, the
// user JSON and today. The today block sits to the right in the wide layout and on its own second
// row spanning two columns in the narrow one. Below a divider come four info cells; the
// salary-type cell gets stretch 2 against 1 for the others.
QWidget* buildProfileHeaderCard(const MeOverview& overview, const QJsonObject& user, const QDate& today,
                                bool narrow) {
    const MeProfile& p = overview.profile;
    const profile::HeaderInfo info = profile::headerInfo(p, user, today);
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);
    auto* top = new QGridLayout;
    top->setHorizontalSpacing(16);
    top->setVerticalSpacing(12);
    top->addWidget(new InitialsBadgeSec(profile::profileInitials(info.name)), 0, 0, Qt::AlignTop);
    auto* who = new QVBoxLayout;
    who->setSpacing(6);
    auto* name = new ElidedLabel(info.name);
    name->setObjectName(QStringLiteral("profile-name"));
    name->setFont(VP::font(20, QFont::Bold));
    VP::setTextColor(name, dash::dark);
    who->addWidget(name);
    auto* roles = new QHBoxLayout;
    roles->setSpacing(8);
    auto* rolePill =
        new Pill(info.roleLabel, kPrimarySec, profileIcon(ProfileIcon::verified, kPrimarySec), false);
    rolePill->setObjectName(QStringLiteral("profile-role"));
    roles->addWidget(rolePill);
    // p.position is dereferenced only under info.showPosition, so headerInfo must set that flag
    // only when a position exists; without it a stretch keeps the role pill at its natural width.
    if (info.showPosition) {
        auto* pos = new ElidedLabel(*p.position);
        pos->setObjectName(QStringLiteral("profile-position"));
        pos->setFont(VP::font(13, QFont::Medium));
        VP::setTextColor(pos, dash::tabGrey);
        roles->addWidget(pos, 1);
    } else {
        roles->addStretch(1);
    }
    who->addLayout(roles);
    auto* line = new QHBoxLayout;
    line->setSpacing(16);
    line->addWidget(iconTextSec(ProfileIcon::phone, info.phone));
    line->addWidget(iconTextSec(ProfileIcon::at, info.login));
    line->addWidget(iconTextSec(ProfileIcon::hash, info.number));
    line->addStretch(1);
    who->addLayout(line);
    top->addLayout(who, 0, 1);
    if (narrow)
        top->addWidget(todayBlockSec(p.today), 1, 0, 1, 2);
    else
        top->addWidget(todayBlockSec(p.today), 0, 2, Qt::AlignTop);
    top->setColumnStretch(1, 1);
    v->addLayout(top);
    v->addWidget(VP::makeDivider());
    auto* cells = new QHBoxLayout;
    cells->setSpacing(16);
    // A missing hire date or tenure shows a dash instead of an empty value.
    cells->addWidget(
        infoCellSec(txtSec("prof.hireDate"), p.hireDate ? fmtDate(*p.hireDate) : QStringLiteral("—")), 1);
    cells->addWidget(infoCellSec(txtSec("prof.tenure"),
                                 info.tenureDays ? fmtTenure(*info.tenureDays) : QStringLiteral("—")),
                     1);
    cells->addWidget(infoCellSec(txtSec("prof.salaryType"), profile::salaryTypeLabel(p)), 2);
    cells->addWidget(infoCellSec(txtSec("prof.lastSeen"), fmtDateTime(overview.appUsage.lastSeenAt)), 1);
    v->addLayout(cells);
    auto* card = new VpCard(body, 20);
    card->setObjectName(QStringLiteral("profile-header"));
    return card;
}

// Eight tiles in a fixed order, laid out row-major: tile i goes to row i / columns, column i %
// columns. With 4 columns that is two rows of four; with 3 it is rows of 3, 3 and 2. columns must
// be at least 1.
QWidget* buildProfileKpiGrid(const MeOverview& ov, int columns) {
    const OrdersStats& o = ov.orders;
    const AttendanceStats& a = ov.attendance;
    const AppUsage& u = ov.appUsage;
    const auto& e = ov.estimate;
    QList<QWidget*> tiles;
    tiles << kpiTileSec("kpi-orders", ProfileIcon::receipt, kPrimarySec, txtSec("prof.kpi.orders"),
                        txtSec("c.count", {{QStringLiteral("n"), fmtMoneyNum(static_cast<double>(o.count))}}),
                        txtSec("prof.kpi.ordersSum", {{QStringLiteral("sum"), fmtMoney(o.totalAmount)}}),
                        std::nullopt, profile::ordersDelta(o), profile::previousPeriodTooltip(o));
    // Amounts under half a unit count as no debt: 0.3 shows the green no-debt line, 0.6 shows the
    // debt in red.
    const bool debt = o.debtAmount > 0.5;
    tiles << kpiTileSec("kpi-paid", ProfileIcon::wallet, kGreenSec, txtSec("prof.kpi.paid"),
                        fmtMoney(o.paidAmount),
                        debt ? txtSec("prof.kpi.debt", {{QStringLiteral("sum"), fmtMoney(o.debtAmount)}})
                             : txtSec("prof.kpi.noDebt"),
                        debt ? kRedSec : kGreenSec);
    QString avgSub =
        txtSec("prof.kpi.avgSub", {{QStringLiteral("a"), o.active}, {QStringLiteral("c"), o.completed}});
    // The overdue count is appended to the active/completed line only when there is at least one
    // overdue order.
    if (o.overdue >= 1)
        avgSub += QStringLiteral(" · ") + txtSec("prof.kpi.overdueN", {{QStringLiteral("n"), o.overdue}});
    tiles << kpiTileSec("kpi-avg", ProfileIcon::chart, QColor(0x6D, 0x45, 0xE8), txtSec("prof.kpi.avg"),
                        fmtMoney(profile::averageOrder(o)), avgSub);
    const bool late = a.lateDays >= 1;
    // The value reads present over work days, e.g. 18 / 22; with any late day the subtitle gives
    // the count and total late time in amber, otherwise a green no-late line.
    tiles << kpiTileSec("kpi-days", ProfileIcon::calendarCheck, QColor(0x25, 0x63, 0xEB),
                        txtSec("prof.kpi.days"), QStringLiteral("%1 / %2").arg(a.presentDays).arg(a.workDays),
                        late ? txtpSec("prof.kpi.late", {{QStringLiteral("n"), a.lateDays},
                                                         {QStringLiteral("t"), fmtHoursLong(a.lateMinutes)}})
                             : txtSec("prof.kpi.noLate"),
                        late ? kAmberSec : kGreenSec);
    // If either average time is known both are shown, with a dash for the missing one; otherwise
    // positive overtime is shown; otherwise the subtitle stays empty.
    std::optional<QString> workedSub;
    if (a.avgFirstIn || a.avgLastOut)
        workedSub =
            txtSec("prof.kpi.avgInOut", {{QStringLiteral("a"), a.avgFirstIn.value_or(QStringLiteral("—"))},
                                         {QStringLiteral("b"), a.avgLastOut.value_or(QStringLiteral("—"))}});
    else if (a.overtimeMinutes > 0)
        workedSub = txtSec("prof.kpi.overtime", {{QStringLiteral("t"), fmtHoursLong(a.overtimeMinutes)}});
    tiles << kpiTileSec("kpi-worked", ProfileIcon::timer, QColor(0x0E, 0x9F, 0x9A), txtSec("prof.kpi.worked"),
                        fmtHoursLong(a.workedMinutes), workedSub);
    QString appSub;
    // Fewer than one active day shows no data, which also guards the division below.
    if (u.daysActive < 1) {
        appSub = txtSec("prof.kpi.noData");
    } else {
        // A per-day average below one second falls back to total / active days: 36000 s over 5
        // days gives 7200 s.
        const qint64 perDay = u.avgSecondsPerDay >= 1 ? u.avgSecondsPerDay : u.totalSeconds / u.daysActive;
        appSub = txtpSec("prof.kpi.appSub", {{QStringLiteral("n"), u.daysActive},
                                             {QStringLiteral("t"), profile::fmtSeconds(perDay)}});
    }
    tiles << kpiTileSec("kpi-app", ProfileIcon::desktop, QColor(0x7C, 0x3A, 0xED), txtSec("prof.kpi.app"),
                        profile::fmtSeconds(u.totalSeconds), appSub);
    // Without an estimate the value is a dash and the subtitle says not calculated;
    // salaryTooltip(e) feeds the info icon, and both delta arguments are left empty.
    tiles << kpiTileSec("kpi-salary", ProfileIcon::piggy, QColor(0xB4, 0x53, 0x09), txtSec("prof.kpi.salary"),
                        e ? fmtMoney(e->total) : QStringLiteral("—"),
                        e ? txtSec("prof.kpi.toReceive", {{QStringLiteral("sum"), fmtMoney(e->toReceive)}})
                          : txtSec("prof.kpi.notCalculated"),
                        std::nullopt, std::nullopt, std::nullopt, profile::salaryTooltip(e));
    // The subtitle uses the number of advances while the value is the separate advancesTotal sum.
    tiles << kpiTileSec(
        "kpi-advances", ProfileIcon::quote, QColor(0xDB, 0x27, 0x77), txtSec("prof.kpi.advances"),
        fmtMoney(ov.advancesTotal),
        ov.advances.isEmpty()
            ? txtSec("prof.kpi.noAdvances")
            : txtpSec("prof.kpi.advN", {{QStringLiteral("n"), static_cast<qint64>(ov.advances.size())}}));
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("profile-kpis"));
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(12);
    for (int i = 0; i < tiles.size(); ++i)
        g->addWidget(tiles[i], i / columns, i % columns);
    for (int c = 0; c < columns; ++c)
        g->setColumnStretch(c, 1);
    return grid;
}

// The count chip appears only when there are recommendations. An empty list shows a green
// congratulation box; otherwise the items use the same row-major placement as the KPI grid, so
// columns must be at least 1.
QWidget* buildRecommendationsCard(const QList<Recommendation>& recs, int columns) {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(dash::iconLabel(profileIcon(ProfileIcon::bulb, kAmberSec), 20));
    head->addWidget(VP::plainLabel(txtSec("prof.recs"), 16, QFont::Bold, dash::dark));
    if (!recs.isEmpty()) {
        auto* n = dash::chip(QString::number(recs.size()), kPrimarySec, 11);
        n->setObjectName(QStringLiteral("recommendations-count"));
        head->addWidget(n);
    }
    head->addStretch(1);
    v->addLayout(head);
    if (recs.isEmpty()) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("recommendations-empty"));
        empty->setAttribute(Qt::WA_StyledBackground, true);
        empty->setStyleSheet(QStringLiteral("QWidget#recommendations-empty { background: #F0FDF4; border: "
                                            "1px solid #BBF7D0; border-radius: 10px; }"));
        auto* l = new QHBoxLayout(empty);
        l->setContentsMargins(14, 12, 14, 12);
        l->setSpacing(10);
        l->addWidget(dash::iconLabel(profileIcon(ProfileIcon::trophy, kGreenSec), 20));
        auto* t = VP::plainLabel(txtSec("prof.recs.empty"), 13, QFont::Medium, QColor(0x15, 0x80, 0x3D));
        t->setWordWrap(true);
        l->addWidget(t, 1);
        v->addWidget(empty);
    } else {
        auto* grid = new QGridLayout;
        grid->setSpacing(10);
        for (int i = 0; i < recs.size(); ++i)
            grid->addWidget(recItemSec(recs[i]), i / columns, i % columns);
        for (int c = 0; c < columns; ++c)
            grid->setColumnStretch(c, 1);
        v->addLayout(grid);
    }
    auto* card = new VpCard(body, 18);
    card->setObjectName(QStringLiteral("recommendations"));
    return card;
}

// A placeholder with the page's rough shape: a header card with a 64-px round box and three lines,
// two rows of four tile cards (matching the eight KPI tiles), and a card of five bars. The tile
// and bar boxes get no fixed width.
QWidget* buildProfileSkeleton() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("profile-skeleton"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto* headBody = new QWidget;
    auto* hl = new QHBoxLayout(headBody);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(16);
    hl->addWidget(new SkeletonBox(64, 64, 32));
    auto* lines = new QVBoxLayout;
    lines->addWidget(new SkeletonBox(220, 20));
    lines->addWidget(new SkeletonBox(140, 16));
    lines->addWidget(new SkeletonBox(320, 14));
    hl->addLayout(lines, 1);
    v->addWidget(new VpCard(headBody, 20));
    for (int r = 0; r < 2; ++r) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        for (int c = 0; c < 4; ++c) {
            auto* tileBody = new QWidget;
            auto* tl = new QVBoxLayout(tileBody);
            tl->setContentsMargins(0, 0, 0, 0);
            tl->addWidget(new SkeletonBox(std::nullopt, 14));
            tl->addWidget(new SkeletonBox(std::nullopt, 24));
            tl->addWidget(new SkeletonBox(std::nullopt, 12));
            row->addWidget(new VpCard(tileBody, 14), 1);
        }
        v->addLayout(row);
    }
    auto* barsBody = new QWidget;
    auto* bl = new QVBoxLayout(barsBody);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(12);
    for (int i = 0; i < 5; ++i)
        bl->addWidget(new SkeletonBox(std::nullopt, 16));
    v->addWidget(new VpCard(barsBody, 18));
    v->addStretch(1);
    return w;
}

// The edits accept dates from 2020-01-01 to today. validate is connected before setRange, so the
// OK button and the message match the initial dates.
ProfileRangeDialog::ProfileRangeDialog(const QDate& from, const QDate& to, const QDate& today,
                                       QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("profile-range-dialog"));
    setWindowTitle(txtSec("prof.period.title"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 18, 20, 16);
    v->setSpacing(12);
    v->addWidget(VP::plainLabel(txtSec("prof.period.title"), 16, QFont::Bold, dash::dark));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // Each call adds a captioned date edit to the shared row and returns it; the lambda captures
    // row and today by reference.
    auto makeEdit = [&](const char* labelKey) {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        box->addWidget(VP::plainLabel(txtSec(labelKey), 12, QFont::Normal, dash::grey));
        auto* edit = new QDateEdit;
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->setDateRange(QDate(2020, 1, 1), today);
        edit->setMinimumWidth(150);
        box->addWidget(edit);
        row->addLayout(box);
        return edit;
    };
    start_ = makeEdit("c.range.start");
    start_->setObjectName(QStringLiteral("range-start"));
    end_ = makeEdit("c.range.end");
    end_->setObjectName(QStringLiteral("range-end"));
    v->addLayout(row);
    // The message is shown or hidden only by validate, together with the OK button's enabled
    // state.
    invalid_ = VP::plainLabel(txtSec("c.range.invalid"), 12, QFont::Normal, kRedSec);
    invalid_->setObjectName(QStringLiteral("range-invalid"));
    v->addWidget(invalid_);
    auto* buttons = new QDialogButtonBox;
    auto* cancel = buttons->addButton(txtSec("c.cancelShort"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("range-cancel"));
    ok_ = buttons->addButton(txtSec("c.select"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("range-ok"));
    VP::makeFilled(ok_);
    // accept makes exec return Accepted, which the period bar's handler checks before reading
    // start() and end().
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
    connect(start_, &QDateEdit::dateChanged, this, &ProfileRangeDialog::validate);
    connect(end_, &QDateEdit::dateChanged, this, &ProfileRangeDialog::validate);
    setRange(from, to);
}

QDate ProfileRangeDialog::start() const {
    return start_->date();
}

QDate ProfileRangeDialog::end() const {
    return end_->date();
}

// validate is called explicitly because setDate emits dateChanged only when the date actually
// changes.
void ProfileRangeDialog::setRange(const QDate& from, const QDate& to) {
    start_->setDate(from);
    end_->setDate(to);
    validate();
}

// Equal dates pass as a one-day range; a start after the end shows the message and disables OK, so
// the dialog can't be accepted through that button with a reversed range.
void ProfileRangeDialog::validate() {
    const bool ok = start_->date() <= end_->date();
    invalid_->setVisible(!ok);
    ok_->setEnabled(ok);
}
