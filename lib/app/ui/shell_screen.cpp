/*
 * Builds the signed-in main window as a stacked root: the first page is a frame holding the
 * animated left rail, the top bar and a view host, and a PIN page is stacked over it while locked.
 * Navigation runs through go and setIndex, which rebuild the one current view through buildView
 * and then call refreshChrome. refreshChrome discards and rebuilds the whole rail content and top
 * bar from the index, rail state, lock state, user, online state and live meeting count.
 * Controllers and the heartbeat are created lazily as children of the shell, and each view
 * callback captures a QPointer so it does nothing once the shell is gone. Process-wide watchers
 * start once after the first show and are stopped only by the shell recorded in gWatcherOwner.
 */
#include "app/ui/shell_screen.h"

#include "app/ui/login_screen.h"
#include "app/ui/pin_screen.h"
#include "app/ui/process_view.h"
#include "app/ui/shell_icons.h"
#include "core/api.h"
#include "core/app_config.h"
#include "core/app_exit.h"
#include "core/auth.h"
#include "core/json_read.h"
#include "core/lock.h"
#include "l10n/l10n.h"
#include "measurement/ui/module_catalog_screen.h"
#include "measurement/ui/sinash_screen.h"
#include "meetings/alert_call_watcher.h"
#include "meetings/meeting_invite_watcher.h"
#include "meetings/ui/meetings_view.h"
#include "order/ui/order_wizard.h"
#include "orders/my_orders_controller.h"
#include "orders/ui/bonus_view.h"
#include "orders/ui/debtors_view.h"
#include "orders/ui/my_orders_view.h"
#include "profile/heartbeat_service.h"
#include "profile/http_me_api.h"
#include "profile/profile_controller.h"
#include "profile/ui/profile_view.h"
#include "profile/ui/settings_view.h"
#include "ui/brand_mark.h"
#include "ui/elided_label.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/toast.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEasingCurve>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Painting colours for rail entries, the avatar and the connection pill; kSelected fills both a
// selected rail entry and the avatar circle.
const QColor kIconGrey{0x5A, 0x64, 0x78};
const QColor kSelected{0xE8, 0xF0, 0xFE};
const QColor kHover{0xF4, 0xF6, 0xFA};
const QColor kOnlineBg{0xDC, 0xFC, 0xE7};
const QColor kOfflineBg{0xF0, 0xF3, 0xF8};
// kBarHeight is shared by the top bar and the rail header so their bottom edges line up;
// kEntryHeight is the fixed height of every rail entry.
constexpr int kBarHeight = 60;
constexpr int kEntryHeight = 42;

// Read once from AppConfig when the file is loaded and shown only in the rail footer.
const QString kAppVersion = QString::fromLatin1(AppConfig::version);
constexpr int kAppBuild = AppConfig::build;

// The shell that started the process-wide watchers last: only it stops them when it goes away,
// so that a shell replacing another one keeps them running.
QPointer<ShellScreen> gWatcherOwner;

// Maps a view index to its rail icon using the same numbering as titleKey and buildView. Any index
// outside 0 to 8 falls through to banknotes, so iconOf(9) and iconOf(42) both return banknotes.
ShellIcon iconOf(int index) {
    switch (index) {
    case 0:
        return ShellIcon::boxPlus;
    case 1:
        return ShellIcon::receipt;
    case 2:
        return ShellIcon::timeline;
    case 3:
        return ShellIcon::person;
    case 4:
        return ShellIcon::gear;
    case 5:
        return ShellIcon::video;
    case 6:
        return ShellIcon::ruler;
    case 7:
        return ShellIcon::cube;
    case 8:
        return ShellIcon::wallet;
    default:
        return ShellIcon::banknotes;
    }
}

// One line of the rail: a view (selectable) or an action (never selected).
class RailEntry : public QAbstractButton {
public:
    // All display state is fixed at construction: refreshChrome creates new entries instead of
    // updating old ones. The tooltip is set only when collapsed, because the title is not drawn
    // then.
    RailEntry(ShellIcon icon, const QString& title, bool expanded, bool selected, QColor color,
              QWidget* parent)
        : QAbstractButton(parent), icon_(icon), expanded_(expanded), selected_(selected), color_(color) {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(kEntryHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::TabFocus);
        // Exposes the selection as a dynamic property; painting reads selected_, not this
        // property.
        setProperty("selected", selected);
        if (!expanded)
            setToolTip(title);
        setAccessibleName(title);
    }
    // Mirrors the flag into a dynamic property and repaints. The meetings entry is the only caller
    // in this file.
    void setLiveDot(bool on) {
        liveDot_ = on;
        setProperty("liveDot", on);
        update();
    }
    // Width is only a minimum hint; the Expanding policy lets the layout stretch the entry across
    // the rail.
    QSize sizeHint() const override { return QSize(48, kEntryHeight); }

protected:
    // Paints in order: background, icon, optional live dot, and then the title, which is drawn
    // only when expanded. Selection wins over hover. The half-pixel inset keeps the antialiased
    // rounded edge inside the widget.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        if (selected_) {
            p.setBrush(kSelected);
            p.drawRoundedRect(box, 10, 10);
        } else if (underMouse()) {
            p.setBrush(kHover);
            p.drawRoundedRect(box, 10, 10);
        }
        // Colour precedence is selected, then an explicit colour, then grey. A default QColor() is
        // invalid and means "no override"; the exit entry passes VP::error.
        const QColor fg = selected_ ? VP::primary : (color_.isValid() ? color_ : kIconGrey);
        const qreal iconSide = 22;
        // Expanded entries put the icon 13 px from the left; collapsed ones centre it. For
        // example, a width of 72 gives (72 - 22) / 2 = 25.
        const qreal iconX = expanded_ ? 13 : (width() - iconSide) / 2.0;
        const QRectF iconBox(iconX, (height() - iconSide) / 2.0, iconSide, iconSide);
        paintShellIcon(p, iconBox, icon_, fg);
        if (liveDot_) {
            // The dot is centred on the icon's top-right corner. A white disc of radius 6.5 under
            // a 4.5 green disc leaves a 2 px halo that separates the dot from the icon strokes.
            const QPointF c(iconBox.right() - 1, iconBox.top() + 2);
            p.setBrush(Qt::white);
            p.drawEllipse(c, 6.5, 6.5);
            p.setBrush(VP::success);
            p.drawEllipse(c, 4.5, 4.5);
        }
        if (!expanded_)
            return;
        QFont f = VP::font(14, selected_ ? QFont::Bold : QFont::Medium);
        p.setFont(f);
        p.setPen(selected_ ? VP::primary : (color_.isValid() ? color_ : VP::text));
        // The text starts 12 px after the icon, at 13 + 22 + 12 = 47 when expanded, and leaves a
        // 10 px right margin. The title is elided to that width.
        const QRectF textBox(iconX + iconSide + 12, 0, width() - (iconX + iconSide + 12) - 10, height());
        const QString shown = QFontMetrics(f).elidedText(text(), Qt::ElideRight, int(textBox.width()));
        p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, shown);
    }

private:
    ShellIcon icon_;
    bool expanded_;
    bool selected_;
    QColor color_;
    bool liveDot_ = false;
};

// The green or grey connection pill of the top bar.
class ConnectionPill : public QWidget {
public:
    // The online state is fixed. refreshChrome builds a new pill when the heartbeat reports a
    // change.
    ConnectionPill(bool online, QWidget* parent) : QWidget(parent), online_(online) {
        setObjectName(QStringLiteral("conn-pill"));
        setProperty("online", online);
        text_ = l10n::tr(online ? QStringLiteral("shell.online") : QStringLiteral("shell.offline"));
        setToolTip(
            l10n::tr(online ? QStringLiteral("shell.online.tip") : QStringLiteral("shell.offline.tip")));
        setAccessibleName(text_);
        const QFontMetrics fm(VP::font(13, QFont::DemiBold));
        // The width adds the pieces drawn in paintEvent: 12 left padding, 8 for the dot, 7 gap,
        // the text, and 12 right padding. A 50 px text gives 89. With a height of 30, the radius
        // of height/2 turns the rounded rect into a full pill.
        setFixedSize(12 + 8 + 7 + fm.horizontalAdvance(text_) + 12, 30);
    }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(online_ ? kOnlineBg : kOfflineBg);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        const QColor dot = online_ ? VP::success : VP::muted;
        p.setBrush(dot);
        // A dot at x 16 with radius 4 spans 12 to 20. The text starts at 27, which matches the
        // constructor's 12 + 8 + 7.
        p.drawEllipse(QPointF(16, height() / 2.0), 4, 4);
        p.setFont(VP::font(13, QFont::DemiBold));
        p.setPen(online_ ? QColor(0x15, 0x80, 0x3D) : QColor(0x5A, 0x64, 0x78));
        p.drawText(QRectF(27, 0, width() - 27, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

private:
    bool online_;
    QString text_;
};

// The round avatar with the user's initials.
class Avatar : public QWidget {
public:
    // Takes initials already computed by ShellScreen::initials. The fixed 38 px square makes
    // drawEllipse a true circle.
    Avatar(const QString& initials, QWidget* parent) : QWidget(parent), initials_(initials) {
        setObjectName(QStringLiteral("avatar"));
        setProperty("initials", initials);
        setFixedSize(38, 38);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kSelected);
        p.drawEllipse(QRectF(rect()));
        p.setPen(VP::primary);
        p.setFont(VP::font(14, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, initials_);
    }

private:
    QString initials_;
};

// The small rounded "Manager" chip of the rail header.
QLabel* roleChip(QWidget* parent) {
    auto* chip =
        VP::plainLabel(l10n::tr(QStringLiteral("shell.role")), 11, QFont::DemiBold, VP::primary, parent);
    chip->setObjectName(QStringLiteral("role-chip"));
    chip->setStyleSheet(QStringLiteral("QLabel { color: #1F5FE0; background: #E8F0FE; border-radius: 8px;"
                                       " padding: 2px 7px; }"));
    return chip;
}

// Falls back to the role title when there is no user or when full_name is missing or not
// convertible by toStr.
QString userName(const std::optional<QJsonObject>& user) {
    if (!user)
        return l10n::tr(QStringLiteral("shell.role"));
    const auto name = toStr(user->value(QLatin1String("full_name")));
    return name ? *name : l10n::tr(QStringLiteral("shell.role"));
}

} // namespace

namespace shell_detail {

// The left rail: its width animates while its content is laid out at the target width at once
// and clipped.
class Rail : public QWidget {
public:
    // Starts at the collapsed width. The animation sets a new fixed width on each step, so the
    // surrounding layout reflows with every frame.
    explicit Rail(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("rail"));
        setFixedWidth(ShellScreen::railClosedWidth);
        anim_ = new QVariantAnimation(this);
        anim_->setDuration(ShellScreen::railAnimationMs);
        anim_->setEasingCurve(QEasingCurve::InOutCubic);
        connect(anim_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { setFixedWidth(v.toInt()); });
    }

    // Replaces the content; `animate` runs the width change.
    void setContent(QWidget* content, int targetWidth, bool animate) {
        // The old content is detached and deleted from the event loop. A rail entry inside it may
        // still be emitting the clicked signal that led here through go and refreshChrome.
        if (content_) {
            content_->hide();
            content_->setParent(nullptr);
            content_->deleteLater();
        }
        content_ = content;
        content_->setParent(this);
        contentWidth_ = targetWidth;
        // The new content gets the target width at once. Only the rail's own width animates, so
        // the content is revealed or clipped by the rail edge instead of relaid out per frame.
        content_->setGeometry(0, 0, contentWidth_, height());
        content_->show();
        // No animation runs when the width already matches, for example when refreshing without
        // toggling. Stopping first lets a toggle during a running animation restart from the
        // current width.
        if (width() != targetWidth) {
            if (animate) {
                anim_->stop();
                anim_->setStartValue(width());
                anim_->setEndValue(targetWidth);
                anim_->start();
            } else {
                setFixedWidth(targetWidth);
            }
        }
    }
    QWidget* content() const { return content_; }

protected:
    // Keeps the content as tall as the rail while its width stays at the target width.
    void resizeEvent(QResizeEvent*) override {
        if (content_)
            content_->setGeometry(0, 0, contentWidth_, height());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // A 1 px divider is drawn on the rail's right edge.
        p.fillRect(QRect(width() - 1, 0, 1, height()), VP::divider);
    }

private:
    // A QPointer, so the rail never points at content deleted elsewhere.
    QPointer<QWidget> content_;
    int contentWidth_ = ShellScreen::railClosedWidth;
    QVariantAnimation* anim_;
};

// The white bar above the view.
class TopBar : public QWidget {
public:
    explicit TopBar(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("top-bar"));
        setFixedHeight(kBarHeight);
        layout_ = new QHBoxLayout(this);
        layout_->setContentsMargins(12, 0, 20, 0);
        layout_->setSpacing(12);
    }
    QHBoxLayout* box() const { return layout_; }
    // Empties the bar before refreshChrome refills it. Widgets are deleted later, because the
    // toggle button may be inside its own clicked signal. Spacer and stretch items own no widget
    // and are deleted directly with their layout item.
    void clear() {
        while (QLayoutItem* item = layout_->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->setParent(nullptr);
                w->deleteLater();
            }
            delete item;
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
    }

private:
    QHBoxLayout* layout_;
};

} // namespace shell_detail

using shell_detail::Rail;
using shell_detail::TopBar;

// Builds a stacked root whose first page is the frame: a row holding the rail and a column of the
// top bar, a divider and the stretching view host. The signals are connected before the first view
// and chrome are built. initialIndex is not range-checked: an unknown index gives the empty view
// and an empty title.
ShellScreen::ShellScreen(int initialIndex, QWidget* parent) : QWidget(parent), index_(initialIndex) {
    setObjectName(QStringLiteral("shell"));
    root_ = new QStackedLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);

    frame_ = new QWidget(this);
    frame_->setObjectName(QStringLiteral("shell-frame"));
    frame_->setAutoFillBackground(true);
    QPalette pal = frame_->palette();
    pal.setColor(QPalette::Window, VP::shellBackground);
    frame_->setPalette(pal);
    auto* row = new QHBoxLayout(frame_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    rail_ = new Rail(frame_);
    row->addWidget(rail_);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    topBar_ = new TopBar(frame_);
    column->addWidget(topBar_);
    column->addWidget(VP::makeDivider(frame_));
    viewHost_ = new QWidget(frame_);
    viewHost_->setObjectName(QStringLiteral("view-host"));
    viewLayout_ = new QVBoxLayout(viewHost_);
    viewLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(viewHost_, 1);
    row->addLayout(column, 1);
    root_->addWidget(frame_);

    // A user change, a change in the live meeting count and an online change each rebuild the
    // whole chrome.
    connect(&Auth::instance(), &Auth::userChanged, this, [this] { refreshChrome(); });
    connect(&MeetingInviteWatcher::instance(), &MeetingInviteWatcher::liveCountChanged, this,
            [this] { refreshChrome(); });
    connect(heartbeat(), &HeartbeatService::onlineChanged, this, [this] { refreshChrome(); });

    rebuildView();
    refreshChrome();
    heartbeat()->start();
}

ShellScreen::~ShellScreen() {
    // The view goes first: it may still hold the controllers disposed below.
    delete view_.data();
    // The PIN page is deleted directly, then the services are stopped, and only then are the
    // lazily created controllers disposed.
    delete pinPage_.data();
    stopServices();
    if (ordersCtl_)
        ordersCtl_->dispose();
    if (profileCtl_)
        profileCtl_->dispose();
}

void ShellScreen::stopServices() {
    if (heartbeat_)
        heartbeat_->dispose();
    // Stops the shared watchers only when no owner is recorded or this shell is the owner. A newer
    // shell that has already claimed them keeps them running. Ownership is then cleared.
    if (!gWatcherOwner || gWatcherOwner == this) {
        MeetingInviteWatcher::instance().stop();
        AlertCallWatcher& alerts = AlertCallWatcher::instance();
        alerts.stop();
        // A session that ends while locked must not leave the next one with a silent watcher.
        alerts.setSuspended(false);
        gWatcherOwner = nullptr;
    }
}

// Index-to-translation-key table in view numbering. Out-of-range indexes return an empty QString,
// which is then passed to l10n::tr.
QString ShellScreen::titleKey(int index) {
    static const QStringList keys{"shell.nav.create",  "shell.nav.orders",   "shell.nav.process",
                                  "shell.nav.profile", "shell.nav.settings", "meet.section",
                                  "sin.title",         "mk.title",           "mny.nav.debtors",
                                  "mny.nav.bonus"};
    return index >= 0 && index < keys.size() ? keys[index] : QString();
}

const QList<int>& ShellScreen::railOrder() {
    // The rail shows all ten view indexes exactly once, in display order: create, orders, process,
    // measurement, catalogue, debtors, bonus, meetings, profile, settings.
    static const QList<int> order{0, 1, 2, 6, 7, 8, 9, 5, 3, 4};
    return order;
}

// Uses full_name and falls back to username only when full_name is missing or null. An empty
// full_name stays a string, trims to empty and yields "V". Non-string values go through toStr. The
// result is the first letter of each of the first two words, otherwise the first character,
// uppercased: "anna maria lee" gives "AM" and "  bob " gives "B".
QString ShellScreen::initials(const std::optional<QJsonObject>& user) {
    QJsonValue source;
    if (user) {
        source = user->value(QLatin1String("full_name"));
        if (source.isUndefined() || source.isNull())
            source = user->value(QLatin1String("username"));
    }
    if (source.isUndefined() || source.isNull())
        return QStringLiteral("V");
    QString text;
    if (source.isString())
        text = source.toString();
    else
        text = toStr(source).value_or(QString());
    text = text.trimmed();
    if (text.isEmpty())
        return QStringLiteral("V");
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QString result = words.size() >= 2 ? QString(words[0].front()) + words[1].front() : QString(text.front());
    return result.toUpper();
}

// The login page replaces the whole navigator stack with a fresh shell on index 0 once sign-in
// succeeds. The connection context is the page itself, and the QPointer guards against the page
// having gone before the lambda runs.
LoginScreen* ShellScreen::makeLoginPage() {
    auto* login = new LoginScreen;
    QPointer<LoginScreen> page(login);
    connect(login, &LoginScreen::signedIn, login, [page] {
        if (!page)
            return;
        if (Navigator* nav = Navigator::of(page))
            nav->replaceAll(new ShellScreen(0));
    });
    return login;
}

// Created on first use as a child of the shell and disposed in the destructor.
MyOrdersController* ShellScreen::ordersController() {
    if (!ordersCtl_)
        ordersCtl_ = new MyOrdersController(this);
    return ordersCtl_;
}

// Created on first use as a child of the shell and disposed in the destructor.
ProfileController* ShellScreen::profileController() {
    if (!profileCtl_)
        profileCtl_ = new ProfileController(this);
    return profileCtl_;
}

// The gate lambda lets a beat run only while the shell still exists, is unlocked and the API holds
// a token. Through the QPointer it returns false once the shell is destroyed.
HeartbeatService* ShellScreen::heartbeat() {
    if (!heartbeat_) {
        QPointer<ShellScreen> self(this);
        heartbeat_ = new HeartbeatService(
            std::make_shared<HttpMeApi>(Api::instance()),
            [self] { return self && !self->locked_ && Api::instance().hasToken(); },
            HeartbeatService::defaultInterval, this);
    }
    return heartbeat_;
}

// Does nothing when the state is unchanged. Otherwise the chrome is rebuilt, and the rail animates
// because content already exists.
void ShellScreen::setRailOpen(bool open) {
    if (railOpen_ == open)
        return;
    railOpen_ = open;
    refreshChrome();
}

// Schedules the watchers once per shell lifetime, since the flag is never reset. The zero-delay
// timer runs after the current event processing, so the first frame is drawn first.
void ShellScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (watchersScheduled_)
        return;
    watchersScheduled_ = true;
    // After the first frame has been drawn.
    QTimer::singleShot(0, this, [this] { startWatchers(); });
}

// If the shell is hidden when the timer fires, the watchers are not started, and no later show
// retries. Ownership is recorded before the watchers start.
void ShellScreen::startWatchers() {
    if (!isVisible())
        return;
    QPointer<ShellScreen> self(this);
    gWatcherOwner = this;
    auto& invites = MeetingInviteWatcher::instance();
    // Meeting requests from the shared watcher switch views only while this shell is still the
    // owner.
    connect(&invites, &MeetingInviteWatcher::openMeetingsRequested, this, [this] {
        if (gWatcherOwner == this)
            go(5);
    });
    invites.start();
    // Starting the invite watcher can run other code, so the shell's survival and visibility are
    // checked again before the alert watcher starts.
    if (!self || !isVisible())
        return;
    AlertCallWatcher::instance().start();
}

// ---- views ----

void ShellScreen::go(int index) {
    // The view is rebuilt only when the index changes. Clicking the current entry again while
    // unlocked reloads the existing view instead: orders and process call load, profile refreshes
    // its controller, and meetings reload. For example, clicking orders while on index 1 calls
    // load on the current MyOrdersView.
    const int previous = index_;
    setIndex(index, previous != index);
    if (previous != index || locked_)
        return;
    switch (index) {
    case 1:
        if (auto* v = qobject_cast<MyOrdersView*>(view_))
            v->load();
        break;
    case 2:
        if (auto* v = qobject_cast<ProcessView*>(view_))
            v->load();
        break;
    case 3:
        profileController()->refresh();
        break;
    case 5:
        if (auto* v = qobject_cast<MeetingsView*>(view_))
            v->reload();
        break;
    default:
        break;
    }
}

// While locked, only the index is stored and the chrome refreshed; unlock rebuilds the view for
// the stored index. viewChanged is emitted even when the index is unchanged.
void ShellScreen::setIndex(int index, bool rebuild) {
    index_ = index;
    if (rebuild && !locked_)
        rebuildView();
    refreshChrome();
    Q_EMIT viewChanged(index_);
}

void ShellScreen::rebuildView() {
    if (view_) {
        // The old view may be the one whose callback got us here: it goes from the event loop.
        viewLayout_->removeWidget(view_);
        view_->hide();
        view_->setParent(nullptr);
        view_->deleteLater();
        view_ = nullptr;
    }
    // While locked the view host stays empty, so lock() can call this just to remove the view.
    if (locked_)
        return;
    view_ = buildView(index_);
    viewLayout_->addWidget(view_);
    view_->show();
}

// Returns a parentless widget that rebuildView reparents by adding it to the view layout.
// Callbacks capture a QPointer, so a view outliving its shell calls nothing.
QWidget* ShellScreen::buildView(int index) {
    QPointer<ShellScreen> self(this);
    switch (index) {
    case 0: {
        // The wizard starts with any module code handed over from the measurement or catalogue
        // views. The sequence number makes each handoff produce a differently named wizard.
        auto* wizard = new OrderWizard(wizardModuleCode_, [self] {
            if (self)
                self->onOrderCreated();
        });
        wizard->setObjectName(QStringLiteral("wizard-%1").arg(wizardSeq_));
        return wizard;
    }
    case 1:
        return new MyOrdersView(ordersController());
    case 2:
        return new ProcessView;
    case 3:
        return new ProfileView(profileController(), [self](const OrdersJump& jump) {
            if (self)
                self->openOrders(jump);
        });
    case 4:
        return new SettingsView(
            [self] {
                if (self)
                    self->lock();
            },
            [self] {
                if (self)
                    self->logout();
            },
            [self] {
                if (self)
                    self->confirmExit();
            });
    case 5:
        return new MeetingsView(0);
    case 6: {
        // The stored module from openInSinash is passed in, and the sequence number likewise gives
        // each opening a distinct object name.
        auto* sinash = new SinashScreen(sinashModule_, [self](const QJsonObject& handoff) {
            if (self)
                self->useInOrder(handoff);
        });
        sinash->setObjectName(QStringLiteral("sinash-%1").arg(sinashSeq_));
        return sinash;
    }
    case 7:
        return new ModuleCatalogScreen(
            [self](const QJsonObject& module) {
                if (self)
                    self->openInSinash(module);
            },
            [self](const QJsonObject& module) {
                if (self)
                    self->selectForOrder(module);
            });
    case 8:
        return new DebtorsView;
    case 9:
        return new BonusView;
    default: {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("empty-view"));
        return empty;
    }
    }
}

// ---- callbacks ----

void ShellScreen::onOrderCreated() {
    // Marks both controllers' data as stale and switches to orders, rebuilding only when orders is
    // not already shown.
    ordersController()->invalidate();
    profileController()->invalidate();
    setIndex(1, index_ != 1);
    Toast::show(this, l10n::tr(QStringLiteral("shell.created")), ToastType::success);
}

// The jump is applied to the shared controller before switching. A newly built MyOrdersView and
// one already shown both read it from that controller.
void ShellScreen::openOrders(const OrdersJump& jump) {
    ordersController()->applyJump(jump);
    setIndex(1, index_ != 1);
}

namespace {
// A missing or null code gives an empty string. A string code is used as is, and other values go
// through toStr, giving an empty string when not convertible.
QString codeOf(const QJsonObject& module) {
    const QJsonValue code = module.value(QLatin1String("code"));
    if (code.isUndefined() || code.isNull())
        return QString();
    if (code.isString())
        return code.toString();
    return toStr(code).value_or(QString());
}
} // namespace

// A handoff whose "module" is an object preselects its code. Anything else clears the
// preselection. The wizard is always rebuilt, even when already shown.
void ShellScreen::useInOrder(const QJsonObject& handoff) {
    const QJsonValue module = handoff.value(QLatin1String("module"));
    if (module.isObject())
        wizardModuleCode_ = codeOf(module.toObject());
    else
        wizardModuleCode_.reset();
    ++wizardSeq_;
    setIndex(0, true);
    Toast::show(this, l10n::tr(QStringLiteral("sin.useInOrder")), ToastType::info);
}

void ShellScreen::selectForOrder(const QJsonObject& module) {
    // Always rebuilds the wizard with the chosen module's code, even when the wizard is already
    // shown.
    wizardModuleCode_ = codeOf(module);
    ++wizardSeq_;
    setIndex(0, true);
    Toast::show(this, l10n::tr(QStringLiteral("mk.selectedForOrder")), ToastType::success);
}

// Stores the module for the next SinashScreen and always rebuilds that view.
void ShellScreen::openInSinash(const QJsonObject& module) {
    sinashModule_ = module;
    ++sinashSeq_;
    setIndex(6, true);
}

// ---- lock, sign-out, quit ----

void ShellScreen::lock() {
    // Locking twice is a no-op. Without a PIN set, the user is sent to settings with a hint
    // instead of being locked.
    if (locked_)
        return;
    if (!Lock::instance().isSet()) {
        Toast::show(this, l10n::tr(QStringLiteral("shell.pinFirst")), ToastType::info);
        setIndex(4, index_ != 4);
        return;
    }
    // The watchers are suspended, not stopped, so unlock can resume them.
    MeetingInviteWatcher::instance().setSuspended(true);
    AlertCallWatcher::instance().setSuspended(true);
    // locked_ is set before rebuildView, so the call only removes the current view.
    locked_ = true;
    rebuildView(); // no view exists while locked
    // The PIN page becomes the second page of the stacked root and covers the frame until unlock.
    auto* pin = new PinLockScreen(this);
    pinPage_ = pin;
    connect(pin, &PinLockScreen::unlocked, this, [this] { unlock(); });
    root_->addWidget(pin);
    root_->setCurrentWidget(pin);
    pin->setFocus();
    Q_EMIT lockedChanged(true);
}

void ShellScreen::unlock() {
    if (!locked_)
        return;
    // The flag is cleared first, so the rebuildView and refreshChrome calls below build a view and
    // mark the selected rail entry again.
    locked_ = false;
    if (pinPage_) {
        // The page is still inside its own signal.
        root_->removeWidget(pinPage_);
        pinPage_->hide();
        pinPage_->deleteLater();
        pinPage_ = nullptr;
    }
    root_->setCurrentWidget(frame_);
    rebuildView();
    refreshChrome();
    MeetingInviteWatcher::instance().setSuspended(false);
    AlertCallWatcher::instance().setSuspended(false);
    // Beats at once, since the heartbeat gate returned false for the whole time the shell was
    // locked.
    heartbeat()->beat();
    Q_EMIT lockedChanged(false);
}

// The services are stopped before the token is cleared. After the await the shell may have been
// destroyed, so the QPointer is checked before the navigator stack is replaced with a login page.
QCoro::Task<> ShellScreen::logout() {
    QPointer<ShellScreen> self(this);
    heartbeat()->stop();
    MeetingInviteWatcher::instance().stop();
    AlertCallWatcher::instance().stop();
    AlertCallWatcher::instance().setSuspended(false);
    try {
        co_await Api::instance().setToken(std::nullopt);
    } catch (...) {
        // The token is gone from memory whatever the store answered.
    }
    if (!self)
        co_return;
    if (Navigator* nav = Navigator::of(self))
        nav->replaceAll(makeLoginPage());
}

// Runs a modal dialog built on the stack. exec blocks, and the result is true only through the
// confirm button; cancel or closing the window rejects.
bool ShellScreen::askQuit(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("quit-dialog"));
    dialog.setWindowTitle(l10n::tr(QStringLiteral("shell.exit.title")));
    dialog.setModal(true);
    dialog.setMinimumWidth(360);
    auto* column = new QVBoxLayout(&dialog);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(10);
    column->addWidget(
        VP::plainLabel(l10n::tr(QStringLiteral("shell.exit.title")), 18, QFont::Bold, VP::text, &dialog));
    auto* text =
        VP::plainLabel(l10n::tr(QStringLiteral("shell.exit.text")), 14, QFont::Normal, kIconGrey, &dialog);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(10);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(l10n::tr(QStringLiteral("c.cancelShort")), &dialog);
    cancel->setObjectName(QStringLiteral("quit-cancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* ok = new QPushButton(l10n::tr(QStringLiteral("shell.exit.ok")), &dialog);
    ok->setObjectName(QStringLiteral("quit-ok"));
    ok->setCursor(Qt::PointingHandCursor);
    ok->setStyleSheet(QStringLiteral("QPushButton { background: #DC2626; color: white; border: none;"
                                     " border-radius: 10px; padding: 8px 20px; font-weight: 600; }"
                                     "QPushButton:hover { background: #B91C1C; }"));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    return dialog.exec() == QDialog::Accepted;
}

void ShellScreen::confirmExit() {
    // The application quits with code 0 only after the user confirms.
    if (!askQuit(this))
        return;
    AppExit::quit(0);
}

// ---- frame ----

void ShellScreen::refreshChrome() {
    // Every call builds a new rail content and new top bar widgets from current state. The rail
    // flag is read once, so all parts agree.
    const bool open = railOpen_;
    QPointer<ShellScreen> self(this);

    // Rail.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("rail-content"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* header = new QWidget(content);
    header->setFixedHeight(kBarHeight);
    auto* hh = new QHBoxLayout(header);
    // Open rails pad the header and show the mark, names and role chip. Collapsed rails centre the
    // mark alone.
    hh->setContentsMargins(open ? 14 : 0, 0, open ? 12 : 0, 0);
    hh->setSpacing(9);
    auto* mark = new BrandMark(32, header);
    if (open) {
        hh->addWidget(mark);
        auto* names = new QVBoxLayout;
        names->setSpacing(1);
        names->addStretch(1);
        names->addWidget(VP::plainLabel(QStringLiteral("VELPORA"), 15, QFont::Black, VP::text, header));
        names->addWidget(VP::plainLabel(QString::fromLatin1(BuildInfo::displayName), 11, QFont::Medium,
                                        VP::muted, header));
        names->addStretch(1);
        hh->addLayout(names);
        hh->addStretch(1);
        QLabel* chip = roleChip(header);
        // Pins the chip to its preferred width so the stretch cannot squeeze it.
        chip->setMinimumWidth(chip->sizeHint().width());
        hh->addWidget(chip, 0, Qt::AlignVCenter);
    } else {
        hh->addWidget(mark, 0, Qt::AlignCenter);
    }
    col->addWidget(header);
    col->addWidget(VP::makeDivider(content));

    auto* scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* entries = new QWidget;
    entries->setObjectName(QStringLiteral("rail-entries"));
    entries->setStyleSheet(QStringLiteral("#rail-entries { background: white; }"));
    auto* ev = new QVBoxLayout(entries);
    ev->setContentsMargins(10, 10, 10, 10);
    ev->setSpacing(2);
    // An entry is marked selected only when it matches the index and the shell is unlocked, so
    // nothing is highlighted while locked. The meetings entry, index 5, shows the live dot when at
    // least one meeting is live.
    for (int i : railOrder()) {
        auto* entry =
            new RailEntry(iconOf(i), l10n::tr(titleKey(i)), open, i == index_ && !locked_, QColor(), entries);
        entry->setObjectName(QStringLiteral("rail-%1").arg(i));
        if (i == 5)
            entry->setLiveDot(MeetingInviteWatcher::instance().liveCount() > 0);
        connect(entry, &QAbstractButton::clicked, this, [self, i] {
            if (self)
                self->go(i);
        });
        ev->addWidget(entry);
    }
    ev->addStretch(1);
    scroll->setWidget(entries);
    col->addWidget(scroll, 1);
    col->addWidget(VP::makeDivider(content));

    auto* actions = new QWidget(content);
    auto* av = new QVBoxLayout(actions);
    av->setContentsMargins(10, 8, 10, 4);
    av->setSpacing(2);
    // The lock and exit entries are never selected. Only exit passes a colour, which overrides the
    // grey icon and text.
    auto* lockEntry = new RailEntry(ShellIcon::padlock, l10n::tr(QStringLiteral("shell.lock")), open, false,
                                    QColor(), actions);
    lockEntry->setObjectName(QStringLiteral("rail-lock"));
    connect(lockEntry, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->lock();
    });
    av->addWidget(lockEntry);
    auto* exitEntry = new RailEntry(ShellIcon::power, l10n::tr(QStringLiteral("shell.exit")), open, false,
                                    VP::error, actions);
    exitEntry->setObjectName(QStringLiteral("rail-exit"));
    connect(exitEntry, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->confirmExit();
    });
    av->addWidget(exitEntry);
    col->addWidget(actions);

    // An open rail shows the localized version with build number. A collapsed rail shows only "v"
    // followed by the version.
    const QString version =
        open ? l10n::tr(QStringLiteral("shell.version"),
                        {{QStringLiteral("v"), kAppVersion}, {QStringLiteral("b"), kAppBuild}})
             : QStringLiteral("v") + kAppVersion;
    auto* versionLabel = VP::plainLabel(version, 11, QFont::Normal, VP::muted, content);
    versionLabel->setObjectName(QStringLiteral("rail-version"));
    versionLabel->setAlignment(open ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
    versionLabel->setContentsMargins(open ? 22 : 0, 4, 0, 12);
    col->addWidget(versionLabel);

    // Animation runs only when replacing existing content on a visible shell. The first call, from
    // the constructor, sets the width directly.
    const bool animate = rail_->content() != nullptr && isVisible();
    rail_->setContent(content, open ? railOpenWidth : railClosedWidth, animate);

    // Top bar.
    topBar_->clear();
    QHBoxLayout* bar = topBar_->box();
    auto* toggle = new QToolButton(topBar_);
    toggle->setObjectName(QStringLiteral("rail-toggle"));
    toggle->setAutoRaise(true);
    toggle->setCursor(Qt::PointingHandCursor);
    // Open rails show the collapse icon; collapsed rails show plain menu lines.
    toggle->setIcon(shellIcon(open ? ShellIcon::menuCollapse : ShellIcon::menu, kIconGrey));
    toggle->setIconSize(QSize(22, 22));
    toggle->setFixedSize(40, 40);
    toggle->setToolTip(l10n::tr(open ? QStringLiteral("shell.menuClose") : QStringLiteral("shell.menuOpen")));
    toggle->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 10px; background: transparent; }"
                       "QToolButton:hover { background: #F0F3F8; }"));
    connect(toggle, &QToolButton::clicked, this, [self] {
        if (self)
            self->setRailOpen(!self->railOpen_);
    });
    bar->addWidget(toggle);

    auto* titleBox = new QWidget(topBar_);
    auto* tb = new QHBoxLayout(titleBox);
    tb->setContentsMargins(0, 0, 0, 0);
    tb->setSpacing(6);
    const QString viewTitle = l10n::tr(titleKey(index_));
    // The order wizard alone gets a crumb and chevron in front of its title.
    if (index_ == 0) {
        tb->addWidget(
            VP::plainLabel(l10n::tr(QStringLiteral("shell.crumb")), 17, QFont::Medium, VP::muted, titleBox));
        auto* chevron = new QLabel(titleBox);
        chevron->setPixmap(
            shellIcon(ShellIcon::chevronRight, VP::muted).pixmap(QSize(16, 16), devicePixelRatioF()));
        tb->addWidget(chevron);
    }
    auto* title = VP::plainLabel(viewTitle, 17, QFont::Bold, VP::text, titleBox);
    title->setObjectName(QStringLiteral("shell-title"));
    tb->addWidget(title);
    bar->addWidget(titleBox);
    bar->addStretch(1);

    // Built from the current online state; an onlineChanged signal rebuilds the chrome and with it
    // the pill.
    bar->addWidget(new ConnectionPill(heartbeat()->online(), topBar_));
    bar->addSpacing(6);

    const std::optional<QJsonObject>& user = Auth::instance().user();
    auto* userBox = new QWidget(topBar_);
    userBox->setObjectName(QStringLiteral("user-block"));
    auto* ub = new QHBoxLayout(userBox);
    ub->setContentsMargins(0, 0, 0, 0);
    ub->setSpacing(10);
    ub->addWidget(new Avatar(initials(user), userBox));
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    names->addStretch(1);
    auto* name = new ElidedLabel(userName(user), userBox);
    name->setFont(VP::font(14, QFont::DemiBold));
    QPalette namePalette = name->palette();
    namePalette.setColor(QPalette::WindowText, VP::text);
    name->setPalette(namePalette);
    // The minimum width is the text width plus 4, capped at 220, with a maximum of 220. A 150 px
    // name gets 154, and longer names elide at 220.
    name->setMinimumWidth(std::min(220, QFontMetrics(name->font()).horizontalAdvance(name->fullText()) + 4));
    name->setObjectName(QStringLiteral("user-name"));
    name->setMaximumWidth(220);
    names->addWidget(name);
    names->addWidget(
        VP::plainLabel(l10n::tr(QStringLiteral("shell.role")), 12, QFont::Normal, VP::muted, userBox));
    names->addStretch(1);
    ub->addLayout(names);
    bar->addWidget(userBox);
}
