/*
 * Builds the settings page: a centred column of cards for language, security, signed-in devices
 * and the session, inside a vertical scroll area. The view owns a SettingsController over an HTTP
 * settings API. It loads sessions once at construction and disposes of the controller in its
 * destructor. The PIN and lock controls follow the global Lock state through refreshSecurity,
 * which runs at construction and after each PIN dialog. A request to revoke sessions goes from the
 * SessionsCard callbacks through a modal confirmation to a coroutine that awaits the controller
 * and shows a toast with the outcome. After each modal dialog and each await, the code checks that
 * the view still exists.
 */
#include "profile/ui/settings_view.h"

#include "app/ui/shell_icons.h"
#include "core/api.h"
#include "core/build_info.h"
#include "core/lock.h"
#include "l10n/l10n.h"
#include "profile/settings_api.h"
#include "profile/settings_controller.h"
#include "profile/ui/password_change_dialog.h"
#include "profile/ui/pin_dialog.h"
#include "profile/ui/sessions_card.h"
#include "ui/lang_picker.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/vp_card.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor kDarkText{0x1A, 0x22, 0x33};
const QColor kIconGrey{0x5A, 0x64, 0x78};
// Maximum width of the card column; in wider windows the extra space goes to the stretches on
// either side.
constexpr int kContentWidth = 760;

// The round tinted badge in front of a row.
class IconBadge : public QWidget {
public:
    IconBadge(ShellIcon icon, const QColor& color, QWidget* parent)
        : QWidget(parent), icon_(icon), color_(color) {
        setFixedSize(38, 38);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = color_;
        // The badge background is the icon colour at 10 percent opacity.
        tint.setAlphaF(0.10f);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(rect()), 11, 11);
        // The 20 px icon at offset 9 leaves 9 px on each side of the 38 px badge, so it sits
        // centred.
        paintShellIcon(p, QRectF(9, 9, 20, 20), icon_, color_);
    }

private:
    ShellIcon icon_;
    QColor color_;
};

// One line of a card: badge, title over hint, and whatever stands at its end.
QWidget* makeRow(ShellIcon icon, const QColor& color, const QString& title, QLabel** hintOut,
                 const QString& hint, QWidget* parent, const QColor& titleColor = kDarkText) {
    // Rows are built without a parent and card() reparents them. Callers add their trailing
    // controls through row->layout(), which is this horizontal layout.
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(10, 10, 10, 10); // aligned with the action rows, whose hover fill needs the inset
    h->setSpacing(14);
    h->addWidget(new IconBadge(icon, color, row), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(VP::plainLabel(title, 15, QFont::DemiBold, titleColor, row));
    auto* hintLabel = VP::plainLabel(hint, 13, QFont::Normal, VP::muted, row);
    hintLabel->setWordWrap(true);
    texts->addWidget(hintLabel);
    // This is how pinState_ and lockHint_ are captured with an empty hint; refreshSecurity fills
    // in their text later.
    if (hintOut)
        *hintOut = hintLabel;
    h->addLayout(texts, 1);
    return row;
}

// A row that is itself the button: the whole line reacts to hover and click.
class ActionRow : public QAbstractButton {
public:
    ActionRow(ShellIcon icon, const QColor& color, const QString& title, const QString& hint, bool danger,
              QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        // WA_Hover makes Qt repaint when the mouse enters or leaves, which lets underMouse()
        // switch the hover fill on and off.
        setAttribute(Qt::WA_Hover);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(10, 10, 10, 10);
        h->setSpacing(14);
        h->addWidget(new IconBadge(icon, color, this), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(VP::plainLabel(title, 15, QFont::DemiBold, danger ? VP::error : kDarkText, this));
        auto* hintLabel = VP::plainLabel(hint, 13, QFont::Normal, VP::muted, this);
        hintLabel->setWordWrap(true);
        texts->addWidget(hintLabel);
        h->addLayout(texts, 1);
        // An empty placeholder: the layout gives it a position, and paintEvent draws the chevron
        // icon into that rectangle.
        chevron_ = new QWidget(this);
        chevron_->setFixedSize(18, 18);
        h->addWidget(chevron_, 0, Qt::AlignVCenter);
        // Makes every child widget ignore the mouse, so presses on the labels or the badge reach
        // the button and the whole row is clickable. Layouts are skipped because the cast to
        // QWidget fails for them.
        for (QObject* child : children())
            if (auto* w = qobject_cast<QWidget*>(child))
                w->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The button text is set, but paintEvent never draws it; the visible title is the label.
        setText(title);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xF4, 0xF6, 0xFA));
            p.drawRoundedRect(QRectF(rect()), 12, 12);
        }
        paintShellIcon(p, QRectF(chevron_->geometry()), ShellIcon::chevronRight, VP::muted);
    }

private:
    QWidget* chevron_;
};

QPushButton* outlinedButton(const QString& text, QWidget* parent, const QColor& color = VP::primary) {
    auto* b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    // The colour argument styles only the text. Disabled buttons grey out both the text and the
    // border.
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: white; border: 1px solid #D5DDEB;"
                                    " border-radius: 10px; padding: 7px 14px; font-weight: 600; }"
                                    "QPushButton:hover { background: #F4F6FA; }"
                                    "QPushButton:disabled { color: #B4BCCB; border-color: #E5E8EE; }")
                         .arg(color.name()));
    return b;
}

QWidget* card(const QString& heading, const QList<QWidget*>& rows) {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(4, 0, 4, 0);
    v->setSpacing(4);
    v->addWidget(VP::plainLabel(heading, 13, QFont::Bold, VP::muted, body));
    v->addSpacing(4);
    // Rows are reparented into the body and separated by dividers, with none before the first.
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            v->addWidget(VP::makeDivider(body));
        rows[i]->setParent(body);
        v->addWidget(rows[i]);
    }
    return new VpCard(body, 18);
}

} // namespace

SettingsView::SettingsView(Action onLock, Action onLogout, Action onExit, QWidget* parent)
    : QWidget(parent), onLock_(std::move(onLock)), onLogout_(std::move(onLogout)),
      onExit_(std::move(onExit)) {
    setObjectName(QStringLiteral("settings-view"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(scroll);

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("settings-page"));
    page->setStyleSheet(QStringLiteral("#settings-page { background: transparent; }"));
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(28, 22, 28, 28);
    auto* column = new QVBoxLayout;
    column->setSpacing(16);
    auto* holder = new QWidget(page);
    holder->setMaximumWidth(kContentWidth);
    holder->setLayout(column);
    centre->addStretch(0);
    centre->addWidget(holder, 1);
    centre->addStretch(0);

    auto* title =
        VP::plainLabel(l10n::tr(QStringLiteral("shell.nav.settings")), 22, QFont::Bold, kDarkText, holder);
    column->addWidget(title);

    // Language.
    auto* langRow = makeRow(ShellIcon::globe, VP::primary, l10n::tr(QStringLiteral("lang.title")), nullptr,
                            l10n::tr(QStringLiteral("set.lang.sub")), nullptr);
    auto* picker = new LangPicker(langRow);
    langRow->layout()->addWidget(picker);
    column->addWidget(card(l10n::tr(QStringLiteral("set.sec.language")), {langRow}));

    // Security: the password, the PIN and the lock.
    auto* passwordRow = makeRow(ShellIcon::key, VP::primary, l10n::tr(QStringLiteral("set.password")),
                                nullptr, l10n::tr(QStringLiteral("set.password.sub")), nullptr);
    auto* changePassword = outlinedButton(l10n::tr(QStringLiteral("set.pw.title")), passwordRow);
    changePassword->setObjectName(QStringLiteral("change-password"));
    passwordRow->layout()->addWidget(changePassword);
    connect(changePassword, &QPushButton::clicked, this, &SettingsView::changePassword);
    // The PIN row starts with an empty hint; refreshSecurity sets pinState_ once the lock row
    // exists as well.
    auto* pinRow = makeRow(ShellIcon::key, VP::primary, l10n::tr(QStringLiteral("set.pin.title")), &pinState_,
                           {}, nullptr);
    pinState_->setObjectName(QStringLiteral("set-pin-state"));
    pinSet_ = outlinedButton(l10n::tr(QStringLiteral("set.pin.set")), pinRow);
    pinSet_->setObjectName(QStringLiteral("set-pin-set"));
    pinChange_ = outlinedButton(l10n::tr(QStringLiteral("set.pin.change")), pinRow);
    pinChange_->setObjectName(QStringLiteral("set-pin-change"));
    pinRemove_ = outlinedButton(l10n::tr(QStringLiteral("set.pin.remove")), pinRow, VP::error);
    pinRemove_->setObjectName(QStringLiteral("set-pin-remove"));
    // All three PIN buttons are added; refreshSecurity then keeps either the set button alone, or
    // change and remove, visible.
    for (QPushButton* b : {pinSet_, pinChange_, pinRemove_})
        pinRow->layout()->addWidget(b);
    // The mode is passed as an int and cast back to PinDialog::Mode in openPinDialog.
    connect(pinSet_, &QPushButton::clicked, this, [this] { openPinDialog(int(PinDialog::Mode::set)); });
    connect(pinChange_, &QPushButton::clicked, this, [this] { openPinDialog(int(PinDialog::Mode::change)); });
    connect(pinRemove_, &QPushButton::clicked, this, [this] { openPinDialog(int(PinDialog::Mode::remove)); });

    auto* lockRow = makeRow(ShellIcon::padlock, VP::primary, l10n::tr(QStringLiteral("shell.lock")),
                            &lockHint_, {}, nullptr);
    lockHint_->setObjectName(QStringLiteral("set-lock-hint"));
    lockButton_ = new QPushButton(shellIcon(ShellIcon::padlock, Qt::white),
                                  l10n::tr(QStringLiteral("shell.lock")), lockRow);
    lockButton_->setObjectName(QStringLiteral("set-lock"));
    lockButton_->setCursor(Qt::PointingHandCursor);
    lockButton_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #1F5FE0; border: "
                                              "none; border-radius: 10px; padding: 8px 16px;"
                                              " font-weight: 600; }"
                                              "QPushButton:hover { background: #1A52C4; }"
                                              "QPushButton:disabled { background: #C9D3E6; color: white; }"));
    lockRow->layout()->addWidget(lockButton_);
    // The button is enabled only while a PIN exists (see refreshSecurity); the click itself is
    // handed to the owner's onLock callback.
    connect(lockButton_, &QPushButton::clicked, this, [this] {
        if (onLock_)
            onLock_();
    });
    column->addWidget(card(l10n::tr(QStringLiteral("set.sec.security")), {passwordRow, pinRow, lockRow}));

    // The devices signed in to the account.
    api_ = std::make_shared<HttpSettingsApi>(Api::instance());
    // The shared API object is used both by this controller and by the password dialog in
    // changePassword. The controller is parented to this view.
    controller_ = new SettingsController(api_, this);
    // The card's revoke callbacks go through revokeSession and revokeOthers, which ask for
    // confirmation before touching the controller.
    column->addWidget(new SessionsCard(
        controller_, [this](const UserSession& s) { revokeSession(s); }, [this] { revokeOthers(); }, holder));
    controller_->loadSessions();

    // Session.
    auto* logout = new ActionRow(ShellIcon::logout, VP::primary, l10n::tr(QStringLiteral("set.logout")),
                                 l10n::tr(QStringLiteral("set.logout.sub")), false, nullptr);
    logout->setObjectName(QStringLiteral("set-logout"));
    connect(logout, &QAbstractButton::clicked, this, [this] {
        if (onLogout_)
            onLogout_();
    });
    auto* quit = new ActionRow(ShellIcon::power, VP::error, l10n::tr(QStringLiteral("shell.exit.title")),
                               l10n::tr(QStringLiteral("set.exit.sub")), true, nullptr);
    quit->setObjectName(QStringLiteral("set-exit"));
    connect(quit, &QAbstractButton::clicked, this, [this] {
        if (onExit_)
            onExit_();
    });
    // The version row has no action; its hint carries BuildInfo::version and BuildInfo::build as v
    // and b.
    auto* versionRow =
        makeRow(ShellIcon::globe, VP::primary, l10n::tr(QStringLiteral("set.version")), nullptr,
                l10n::tr(QStringLiteral("set.version.value"),
                         {{QStringLiteral("v"), QLatin1String(BuildInfo::version)},
                          {QStringLiteral("b"), BuildInfo::build}}),
                nullptr);
    column->addWidget(card(l10n::tr(QStringLiteral("set.sec.session")), {versionRow, logout, quit}));
    column->addStretch(1);

    scroll->setWidget(page);
    // Runs last because it touches the PIN and lock widgets created above.
    refreshSecurity();
}

void SettingsView::refreshSecurity() {
    // With no PIN, only the set button shows, the lock button is disabled and the needPin hint is
    // shown. With a PIN, change and remove show, the lock button is enabled and the lock hint is
    // shown.
    const bool set = Lock::instance().isSet();
    pinState_->setText(l10n::tr(set ? QStringLiteral("set.pin.on") : QStringLiteral("set.pin.off")));
    pinSet_->setVisible(!set);
    pinChange_->setVisible(set);
    pinRemove_->setVisible(set);
    lockButton_->setEnabled(set);
    lockHint_->setText(l10n::tr(set ? QStringLiteral("set.lock.sub") : QStringLiteral("set.lock.needPin")));
}

void SettingsView::openPinDialog(int mode) {
    const auto m = static_cast<PinDialog::Mode>(mode);
    // exec runs a nested event loop in which the view could be destroyed, so the guarded pointer
    // is checked before the view is touched again.
    QPointer<SettingsView> self(this);
    PinDialog dialog(m, this);
    const bool done = dialog.exec() == QDialog::Accepted;
    if (!self)
        return;
    // Refreshes even after a cancel, so the rows match the Lock state whatever the dialog did.
    refreshSecurity();
    if (done)
        Toast::show(this,
                    l10n::tr(m == PinDialog::Mode::remove ? QStringLiteral("set.pin.removed")
                                                          : QStringLiteral("set.pin.saved")),
                    ToastType::success);
}

SettingsView::~SettingsView() {
    // dispose is called here, before QObject's destructor deletes the controller as a child of
    // this view.
    if (controller_)
        controller_->dispose();
}

void SettingsView::changePassword() {
    QPointer<SettingsView> self(this);
    // The dialog runs modally; the success toast needs both a changed outcome and a view that
    // survived the dialog.
    const auto outcome = PasswordChangeDialog::show(*api_, this);
    if (self && outcome == PasswordChangeDialog::Outcome::changed)
        Toast::show(this, l10n::tr(QStringLiteral("set.pw.changed")), ToastType::success);
}

bool SettingsView::confirm(const QString& title, const QString& text, const QString& ok) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, this);
    // Plain-text format keeps device labels and other inserted text from being read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.addButton(l10n::tr(QStringLiteral("c.cancel")), QMessageBox::RejectRole);
    QPushButton* yes = box.addButton(ok, QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("confirm-ok"));
    yes->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: #DC2626; border: none; border-radius: 10px;"
                       " padding: 8px 16px; font-weight: 700; }"));
    box.exec();
    // Closing the box or pressing Cancel leaves clickedButton different from yes, so only the
    // explicit confirm button returns true.
    return box.clickedButton() == yes;
}

void SettingsView::revokeSession(const UserSession& session) {
    QPointer<SettingsView> self(this);
    QString text =
        l10n::tr(QStringLiteral("set.sess.endText"),
                 {{QStringLiteral("device"), describeDevice(session.device, session.userAgent).label}});
    // An extra warning line is added only while the controller does not know which session is
    // current.
    if (!controller_->currentSessionKnown())
        text += QLatin1Char('\n') + l10n::tr(QStringLiteral("set.sess.selfWarn"));
    // Returns on Cancel, and also when the view was destroyed during the confirmation's modal
    // loop.
    if (!confirm(l10n::tr(QStringLiteral("set.sess.endTitle")), text,
                 l10n::tr(QStringLiteral("set.sess.revoke"))) ||
        !self)
        return;
    // The coroutine lambda starts at once and takes self and session by value, so its frame keeps
    // them after revokeSession returns.
    [](QPointer<SettingsView> self, UserSession session) -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            // Resolves to an error message, which gives an error toast, or to nothing, which gives
            // the success toast. Any exception ends the coroutine without a toast.
            failure = co_await self->controller_->revokeSession(session);
        } catch (...) {
            co_return;
        }
        // The await can outlast the view, so the view is checked again before any toast.
        if (!self)
            co_return;
        if (failure)
            Toast::show(self, *failure, ToastType::error);
        else
            Toast::show(self, l10n::tr(QStringLiteral("set.sess.revoked")), ToastType::success);
    }(self, session);
}

void SettingsView::revokeOthers() {
    QPointer<SettingsView> self(this);
    // Counts the sessions not marked current; with none, or with no list loaded, nothing is asked
    // and nothing is sent.
    qint64 others = 0;
    if (controller_->sessions())
        for (const UserSession& s : *controller_->sessions())
            others += s.current ? 0 : 1;
    if (others == 0)
        return;
    if (!confirm(l10n::tr(QStringLiteral("set.sess.othersTitle")),
                 l10n::trp(QStringLiteral("set.sess.othersText"), {{QStringLiteral("n"), others}}),
                 l10n::tr(QStringLiteral("set.sess.othersOk"))) ||
        !self)
        return;
    // Follows the same pattern as revokeSession: self is captured by value and checked again after
    // the await.
    [](QPointer<SettingsView> self) -> QCoro::Task<> {
        int failed = 0;
        try {
            // The controller reports how many revocations failed. 0 gives the done toast; any
            // other count, such as 2, gives the plural failure toast with n = 2.
            failed = co_await self->controller_->revokeOthers();
        } catch (...) {
            co_return;
        }
        if (!self)
            co_return;
        if (failed == 0)
            Toast::show(self, l10n::tr(QStringLiteral("set.sess.othersDone")), ToastType::success);
        else
            Toast::show(self,
                        l10n::trp(QStringLiteral("set.sess.othersFailed"), {{QStringLiteral("n"), failed}}),
                        ToastType::error);
    }(self);
}
