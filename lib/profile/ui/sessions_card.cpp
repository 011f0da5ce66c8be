/*
 * Shows the account's signed-in sessions from a SettingsController inside a card. The whole body
 * is thrown away and rebuilt whenever the controller (connected at construction) emits changed, or
 * when the expand toggle is clicked. After a header with a refresh button, the body shows one of
 * these: a busy bar, an error row with retry, an empty text, or the session list. The list puts
 * current sessions first and shows at most five rows until expanded. Reloading goes straight to
 * the controller, while ending one session or all others is handed to the onRevoke and
 * onRevokeOthers callbacks supplied by the owner.
 */
#include "profile/ui/sessions_card.h"

#include "l10n/l10n.h"
#include "profile/phone_and_dates.h"
#include "profile/settings_controller.h"
#include "profile/ui/profile_icons.h"
#include "ui/theme.h"
#include "ui/vp_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kDarkSes(0x1A, 0x22, 0x33);
const QColor kGreySes(0x8A, 0x94, 0xA6);
const QColor kRedSes(0xDC, 0x26, 0x26);
const QColor kGreenSes(0x16, 0xA3, 0x4A);

// Translates a key given as a plain C string, with optional parameters.
QString txtSes(const char* key, const TrParams& p = {}) {
    return l10n::tr(QLatin1String(key), p);
}

// A flat text button in the given colour with a hover fill. It serves as the retry, revoke,
// expand-toggle and footer button.
QPushButton* textButtonSes(const QIcon& icon, const QString& text, const QColor& color) {
    auto* b = new QPushButton(icon, text);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; font-weight: 600;"
                       " padding: 6px 8px; border-radius: 8px; } QPushButton:hover { background: #F4F6FA; }")
            .arg(color.name()));
    return b;
}

// Maps a device kind to its icon. unknown, and any value the switch does not list, falls through
// to the generic devices icon.
ProfileIcon kindIconSes(DeviceKind kind) {
    switch (kind) {
    case DeviceKind::desktop:
        return ProfileIcon::desktop;
    case DeviceKind::browser:
        return ProfileIcon::at;
    case DeviceKind::mobile:
        return ProfileIcon::phone;
    case DeviceKind::terminal:
        return ProfileIcon::calculator;
    case DeviceKind::unknown:
        break;
    }
    return ProfileIcon::devices;
}

} // namespace

SessionsCard::SessionsCard(SettingsController* controller, Revoke onRevoke,
                           std::function<void()> onRevokeOthers, QWidget* parent)
    : QWidget(parent), controller_(controller), onRevoke_(std::move(onRevoke)),
      onRevokeOthers_(std::move(onRevokeOthers)) {
    setObjectName(QStringLiteral("card-sessions"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    body_ = new QWidget;
    layout_ = new QVBoxLayout(body_);
    layout_->setContentsMargins(4, 0, 4, 0);
    layout_->setSpacing(6);
    outer->addWidget(new VpCard(body_, 18));
    if (controller_)
        connect(controller_, &SettingsController::changed, this, &SessionsCard::rebuild);
    rebuild();
}

void SessionsCard::rebuild() {
    // Empties the body before rebuilding. Widgets go through deleteLater because rebuild can run
    // from a click on one of them, such as the expand toggle, and deleting that button at once
    // would destroy the sender while its signal is still being emitted.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    SettingsController* c = controller_;
    // With no controller the card keeps its frame and nothing inside it.
    if (!c)
        return;
    const auto& list = c->sessions();
    // Header.
    auto* head = new QWidget;
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(0, 0, 0, 4);
    hl->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(profileIcon(ProfileIcon::devices, VP::primary).pixmap(QSize(22, 22)));
    hl->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(VP::plainLabel(txtSes("set.sess.title"), 16, QFont::Bold, kDarkSes));
    QString sub = txtSes("set.sess.sub");
    // The count is added only once a list exists; with three sessions the c.count text gets n = 3.
    if (list)
        sub += QStringLiteral(" · ") +
               txtSes("c.count", {{QStringLiteral("n"), static_cast<qint64>(list->size())}});
    titles->addWidget(VP::plainLabel(sub, 12, QFont::Normal, kGreySes));
    hl->addLayout(titles, 1);
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("sessions-refresh"));
    refresh->setIcon(profileIcon(ProfileIcon::refresh, kGreySes));
    refresh->setToolTip(txtSes("c.refresh"));
    // Disabled while a load runs, so this button cannot start a second one.
    refresh->setEnabled(!c->sessionsLoading());
    refresh->setAutoRaise(true);
    // Each click handler holds this guarded pointer, so a click after the controller is gone does
    // nothing.
    QPointer<SettingsController> ctl(c);
    connect(refresh, &QToolButton::clicked, this, [ctl] {
        if (ctl)
            ctl->loadSessions();
    });
    hl->addWidget(refresh);
    layout_->addWidget(head);

    // The busy bar appears only when nothing has been loaded yet; a reload over an existing list
    // keeps showing that list. A range of 0 to 0 makes QProgressBar an indeterminate busy
    // indicator.
    if (!list && c->sessionsLoading()) {
        auto* spin = new QProgressBar;
        spin->setRange(0, 0);
        spin->setTextVisible(false);
        spin->setFixedHeight(4);
        layout_->addWidget(spin);
        return;
    }
    // In the same way, the error row appears only in place of a missing list; an error during a
    // reload leaves the old list in view.
    if (!list && c->sessionsError()) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("sessions-error"));
        row->setStyleSheet(
            QStringLiteral("QWidget#sessions-error { background: #FEE2E2; border-radius: 10px; }"));
        row->setAttribute(Qt::WA_StyledBackground, true);
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(12, 8, 8, 8);
        auto* text = VP::plainLabel(*c->sessionsError(), 13, QFont::Medium, kRedSes);
        text->setWordWrap(true);
        rl->addWidget(text, 1);
        auto* retry = textButtonSes({}, txtSes("c.retry"), kRedSes);
        connect(retry, &QPushButton::clicked, this, [ctl] {
            if (ctl)
                ctl->loadSessions();
        });
        rl->addWidget(retry);
        layout_->addWidget(row);
        return;
    }
    // Also reached when no list exists and nothing is loading or failing, which shows the same
    // empty text.
    if (!list || list->isEmpty()) {
        layout_->addWidget(VP::plainLabel(txtSes("set.sess.empty"), 13, QFont::Normal, kGreySes));
        return;
    }
    // Two passes put current sessions first while each group keeps the controller's order: A, B
    // (current), C becomes B, A, C.
    QList<UserSession> sorted;
    for (const UserSession& s : *list)
        if (s.current)
            sorted << s;
    for (const UserSession& s : *list)
        if (!s.current)
            sorted << s;
    // Collapsed, eight sessions give 5 rows and a toggle offering 3 more; expanded, they give all
    // 8 rows.
    const int shown =
        expanded_ ? static_cast<int>(sorted.size()) : std::min<int>(5, static_cast<int>(sorted.size()));
    const QDate today = tashkentToday();
    for (int i = 0; i < shown; ++i) {
        const UserSession& s = sorted[i];
        // Dividers go between rows, never before the first one.
        if (i > 0)
            layout_->addWidget(VP::makeDivider());
        const DeviceLabel d = describeDevice(s.device, s.userAgent);
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("session-%1").arg(s.id));
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(4, 8, 4, 8);
        rl->setSpacing(12);
        const QColor tone = s.current ? VP::primary : QColor(0x5A, 0x64, 0x78);
        auto* badge = new QLabel;
        badge->setPixmap(profileIcon(kindIconSes(d.kind), tone).pixmap(QSize(20, 20)));
        rl->addWidget(badge);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(VP::plainLabel(d.label, 14, QFont::DemiBold, s.current ? VP::primary : kDarkSes));
        QStringList parts;
        // The IP part is left out when the session has none, so the line may hold only the start
        // time.
        if (s.ip)
            parts << QStringLiteral("IP ") + *s.ip;
        parts << txtSes("set.sess.since", {{QStringLiteral("t"), sessionTime(s.startedAt, today)}});
        texts->addWidget(VP::plainLabel(parts.join(QStringLiteral("  ·  ")), 12, QFont::Normal, kGreySes));
        rl->addLayout(texts, 1);
        // The current session gets a chip and no revoke button. A session whose id is already
        // being revoked gets a small busy bar in place of the button, so it cannot be revoked a
        // second time from here.
        if (s.current) {
            auto* chip = VP::plainLabel(txtSes("set.sess.current"), 12, QFont::DemiBold, kGreenSes);
            chip->setObjectName(QStringLiteral("session-current"));
            chip->setStyleSheet(
                QStringLiteral("QLabel { background: #DCFCE7; border-radius: 9px; padding: 2px 10px; }"));
            rl->addWidget(chip);
        } else if (c->revokingIds().contains(s.id)) {
            auto* spin = new QProgressBar;
            spin->setRange(0, 0);
            spin->setTextVisible(false);
            spin->setFixedSize(40, 4);
            rl->addWidget(spin);
        } else {
            auto* revoke =
                textButtonSes(profileIcon(ProfileIcon::logout, kRedSes), txtSes("set.sess.revoke"), kRedSes);
            revoke->setObjectName(QStringLiteral("revoke-%1").arg(s.id));
            // The lambda keeps its own copy because sorted, and the reference into it, are gone
            // once rebuild returns.
            const UserSession copy = s;
            connect(revoke, &QPushButton::clicked, this, [this, copy] {
                if (onRevoke_)
                    onRevoke_(copy);
            });
            rl->addWidget(revoke);
        }
        layout_->addWidget(row);
    }
    if (sorted.size() > 5) {
        const qint64 more = sorted.size() - 5;
        auto* toggle = textButtonSes(
            {},
            expanded_ ? txtSes("set.sess.less")
                      : l10n::trp(QStringLiteral("set.sess.more"), {{QStringLiteral("n"), more}}),
            VP::primary);
        toggle->setObjectName(QStringLiteral("sessions-more"));
        // Flipping expanded_ and rebuilding at once replaces this very button; the deleteLater in
        // the clearing loop keeps it alive until its click has finished.
        connect(toggle, &QPushButton::clicked, this, [this] {
            expanded_ = !expanded_;
            rebuild();
        });
        layout_->addWidget(toggle, 0, Qt::AlignLeft);
    }
    bool anyOther = false;
    // Checks the whole list, not just the rows shown, so sessions in collapsed rows still count.
    for (const UserSession& s : *list)
        anyOther = anyOther || !s.current;
    // The footer is left out while the current session is unknown, or when every session is
    // current, as in a list with a single current session.
    if (c->currentSessionKnown() && anyOther) {
        layout_->addWidget(VP::makeDivider());
        auto* foot = new QWidget;
        auto* fl = new QHBoxLayout(foot);
        fl->setContentsMargins(4, 4, 0, 0);
        auto* hint = VP::plainLabel(txtSes("set.sess.unknownHint"), 12, QFont::Normal, kGreySes);
        hint->setWordWrap(true);
        fl->addWidget(hint, 1);
        auto* all = textButtonSes(profileIcon(ProfileIcon::logout, kRedSes), txtSes("set.sess.revokeOthers"),
                                  kRedSes);
        all->setObjectName(QStringLiteral("revoke-others"));
        connect(all, &QPushButton::clicked, this, [this] {
            if (onRevokeOthers_)
                onRevokeOthers_();
        });
        fl->addWidget(all);
        layout_->addWidget(foot);
    }
}
