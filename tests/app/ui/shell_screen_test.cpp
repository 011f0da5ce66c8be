/*
 * Tests ShellScreen, the signed-in frame with a rail of ten view entries, a host showing one view
 * at a time, a top bar, and lock, sign-out and quit actions. open() pushes a new shell into a
 * Navigator and returns only once the alert watcher runs and the first heartbeat has reached the
 * fake server, so each test starts from beats() == 1. init seeds the server answers, token, PIN
 * store and user beforehand; cleanup deletes the navigator, drains deferred deletions, and stops
 * and resets the singleton watchers, which outlive any shell. Replaced views go away through
 * deferred deletion, so checks that they are gone come after flushDeletes.
 */
#include "app/ui/shell_screen.h"

#include "app/ui/login_screen.h"
#include "app/ui/pin_screen.h"
#include "app/ui/process_view.h"
#include "core/api.h"
#include "core/app_exit.h"
#include "core/auth.h"
#include "core/lock.h"
#include "l10n/l10n.h"
#include "measurement/ui/module_catalog_screen.h"
#include "measurement/ui/sinash_screen.h"
#include "meetings/alert_call_watcher.h"
#include "meetings/meeting_invite_watcher.h"
#include "meetings/ui/meetings_view.h"
#include "order/ui/order_wizard.h"
#include "orders/my_orders_controller.h"
#include "profile/heartbeat_service.h"
#include "profile/profile_controller.h"
#include "profile/ui/profile_view.h"
#include "profile/ui/settings_view.h"
#include "shell_harness.h"
#include "support/api_fixture.h"
#include "ui/elided_label.h"
#include "ui/navigator.h"
#include "ui/toast.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

// Registers the optional preset type as a QTest data column for the measurement hand-off test.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The heartbeat endpoint; beats() counts the POSTs sent to it.
const QString kBeat = QStringLiteral("/v1/me/heartbeat");
// Stats answer for ProcessView, which loads whenever the progress view is built.
const QString kStats = QStringLiteral("/v1/orders/stats");

// Text of the toast currently shown, or empty when there is none.
QString toastText() {
    QWidget* toast = Toast::current();
    return toast ? toast->property("text").toString() : QString();
}

} // namespace

class ShellTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> api;
    // QPointer fields turn null when their object is destroyed, which lets tests assert that the
    // shell went away and lets cleanup delete whatever navigator remains.
    QPointer<Navigator> nav;
    QPointer<ShellScreen> shell;

    int beats() const { return api->server->count("POST", kBeat); }

    // A signed-in shell on `index`, shown at 1280x720 inside a navigator, watchers started.
    void open(int index = 0) {
        nav = new Navigator;
        nav->resize(1280, 720);
        shell = new ShellScreen(index);
        nav->push(shell);
        nav->show();
        QVERIFY(QTest::qWaitForWindowExposed(nav));
        // Waits for the alert watcher and the first heartbeat, so no test starts before the
        // watchers are up.
        QTRY_VERIFY(AlertCallWatcher::instance().isRunning());
        QTRY_COMPARE(beats(), 1);
    }

    // Full text of the elided user-name label, unaffected by its width.
    QString userName() const { return shell->findChild<ElidedLabel*>("user-name")->fullText(); }

    QAbstractButton* railEntry(int index) const {
        return shell->findChild<QAbstractButton*>(QStringLiteral("rail-%1").arg(index));
    }

private Q_SLOTS:
    // Heartbeats get an empty success and stats a total of 3; the lock store is cleared so there
    // is no PIN unless a test sets one, and the user gives the top bar a name.
    void init() {
        api = std::make_unique<ApiFixture>();
        api->server->on("POST", kBeat, FakeResponse::data(QJsonObject{}));
        api->server->on("GET", kStats, FakeResponse::data(QJsonObject{{"total", 3}}));
        QCoro::waitFor(Api::instance().setToken(QStringLiteral("tok-1")));
        Lock::instance().clear();
        Auth::instance().setUser(QJsonObject{{"full_name", "Aziza Karimova"}});
    }

    // The navigator goes first, taking the shell and its views with it. AppExit is uninstalled,
    // and both watchers are stopped, unsuspended and zeroed, because they are singletons that
    // would otherwise carry state into the next test.
    void cleanup() {
        delete nav.data();
        flushDeletes();
        AppExit::install(nullptr);
        MeetingInviteWatcher::instance().stop();
        AlertCallWatcher::instance().stop();
        AlertCallWatcher::instance().setSuspended(false);
        MeetingInviteWatcher::instance().setLiveCount(0);
        api.reset();
    }

    // ---- view switching ----

    void railBuildsEachViewFresh_data() {
        // Maps each rail index to the class name of the view it builds; indices 0 to 9 make up the
        // ten entries.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("className");
        QTest::newRow("new order") << 0 << "OrderWizard";
        QTest::newRow("my orders") << 1 << "MyOrdersView";
        QTest::newRow("progress") << 2 << "ProcessView";
        QTest::newRow("profile") << 3 << "ProfileView";
        QTest::newRow("settings") << 4 << "SettingsView";
        QTest::newRow("meetings") << 5 << "MeetingsView";
        QTest::newRow("sinash") << 6 << "SinashScreen";
        QTest::newRow("catalogue") << 7 << "ModuleCatalogScreen";
        QTest::newRow("debtors") << 8 << "DebtorsView";
        QTest::newRow("bonuses") << 9 << "BonusView";
    }
    void railBuildsEachViewFresh() {
        QFETCH(int, index);
        QFETCH(QString, className);
        // Opens on another index (8, or 9 when 8 is under test) so the click is a real switch and
        // not a reload of the current view.
        open(index == 8 ? 9 : 8);
        MyOrdersController* orders = shell->ordersController();
        ProfileController* profile = shell->profileController();
        HeartbeatService* heartbeat = shell->heartbeat();
        // Tracked with QPointer to prove, after flushDeletes, that switching destroys the old
        // view.
        QPointer<QWidget> before = shell->currentView();

        railEntry(index)->click();
        QCOMPARE(shell->currentIndex(), index);
        QCOMPARE(QString(shell->currentView()->metaObject()->className()), className);
        QVERIFY(railEntry(index)->property("selected").toBool());
        flushDeletes();
        QVERIFY2(!before, "the previous view must be discarded");
        QWidget* host = shell->findChild<QWidget*>("view-host");
        // The view host keeps exactly one direct child: the new view.
        QCOMPARE(host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
        // Only the owned controllers and the heartbeat survive switching.
        QCOMPARE(shell->ordersController(), orders);
        QCOMPARE(shell->profileController(), profile);
        QCOMPARE(shell->heartbeat(), heartbeat);
        // The title follows the chosen index through titleKey.
        QCOMPARE(shell->findChild<QLabel*>("shell-title")->text(), L10n::t(ShellScreen::titleKey(index)));
    }

    // Returning to a view builds a new instance instead of reusing the one left behind.
    void leavingAndComingBackBuildsANewView() {
        open(1);
        QPointer<QWidget> first = shell->currentView();
        shell->go(2);
        shell->go(1);
        flushDeletes();
        QVERIFY(!first);
        QVERIFY(qobject_cast<QWidget*>(shell->currentView()));
        QCOMPARE(QString(shell->currentView()->metaObject()->className()), QString("MyOrdersView"));
    }

    // Choosing the entry already shown keeps the same widget and asks it to reload; for
    // ProcessView that means a second stats request.
    void choosingTheCurrentViewAgainReloadsIt() {
        open(2);
        QTRY_COMPARE(api->server->count("GET", kStats), 1);
        QWidget* progress = shell->currentView();
        railEntry(2)->click();
        QCOMPARE(shell->currentView(), progress);
        QTRY_COMPARE(api->server->count("GET", kStats), 2);

        QSignalSpy ordersInvalidated(shell->ordersController(), &MyOrdersController::invalidated);
        shell->go(1); // arriving: the new view loads itself, the cache is kept
        QCOMPARE(ordersInvalidated.size(), 0);
        QWidget* orders = shell->currentView();
        shell->go(1); // again: forced reload
        QCOMPARE(ordersInvalidated.size(), 1);
        QCOMPARE(shell->currentView(), orders);

        // The profile controller's generation is unchanged on arrival and rises by one only when
        // the same entry is chosen again.
        const int profileGen = shell->profileController()->generation();
        shell->go(3);
        QCOMPARE(shell->profileController()->generation(), profileGen);
        shell->go(3);
        QCOMPARE(shell->profileController()->generation(), profileGen + 1);

        // MeetingsView opens on its first tab and counts reloads: none on arrival, and one on the
        // repeat with the same instance.
        shell->go(5);
        auto* meetings = qobject_cast<MeetingsView*>(shell->currentView());
        QVERIFY(meetings);
        QCOMPARE(meetings->initialTab(), 0);
        QCOMPARE(meetings->reloadCount(), 0);
        shell->go(5);
        QCOMPARE(shell->currentView(), meetings);
        QCOMPARE(meetings->reloadCount(), 1);
    }

    void indexOutsideTheTenShowsAnEmptyArea() {
        open(0);
        // An index outside 0 to 9 shows a placeholder named empty-view.
        shell->go(42);
        QCOMPARE(shell->currentView()->objectName(), QString("empty-view"));
    }

    // ---- hand-offs between views ----

    void catalogueSelectionRestartsTheWizardWithTheModule() {
        // The catalogue's select callback switches to the wizard at index 0, builds it with the
        // module code as preset and shows a confirmation toast.
        open(7);
        auto* catalogue = qobject_cast<ModuleCatalogScreen*>(shell->currentView());
        QVERIFY(catalogue);
        const auto select = catalogue->onSelectForOrder();
        select(QJsonObject{{"code", "BX-12"}, {"id", 5}});
        QCOMPARE(shell->currentIndex(), 0);
        auto* wizard = qobject_cast<OrderWizard*>(shell->currentView());
        QVERIFY(wizard);
        // The wizard-N suffix rises with each hand-off that restarts the wizard; starting from the
        // catalogue, the first one is wizard-1.
        QCOMPARE(wizard->objectName(), QString("wizard-1"));
        QCOMPARE(wizard->initialModuleCode(), std::optional<QString>("BX-12"));
        QCOMPARE(toastText(), L10n::t("mk.selectedForOrder"));

        // A second selection while the wizard is shown replaces the preset and restarts it.
        QPointer<QWidget> oldWizard = wizard;
        // A null code still sets a preset, but an empty one: the preset becomes an empty string
        // rather than absent.
        select(QJsonObject{{"code", QJsonValue::Null}});
        flushDeletes();
        QVERIFY(!oldWizard);
        wizard = qobject_cast<OrderWizard*>(shell->currentView());
        QCOMPARE(wizard->objectName(), QString("wizard-2"));
        QCOMPARE(wizard->initialModuleCode(), std::optional<QString>(QString()));

        // The preset stays for the next time the wizard is built.
        shell->go(2);
        shell->go(0);
        // Navigating away and back rebuilds the wizard with the kept preset and the same suffix,
        // since plain navigation does not raise it.
        QCOMPARE(shell->currentView()->objectName(), QString("wizard-2"));
    }

    void measurementHandOffPresetsTheWizard_data() {
        QTest::addColumn<QJsonObject>("handoff");
        QTest::addColumn<std::optional<QString>>("code");
        // Expected presets: a string code is used as is, a numeric code becomes its text, a module
        // object without a code gives an empty string, and a missing or non-object module gives no
        // preset at all.
        QTest::newRow("module with code")
            << QJsonObject{{"module", QJsonObject{{"code", "SB-7"}}}, {"quantity", 100}}
            << std::optional<QString>("SB-7");
        QTest::newRow("numeric code")
            << QJsonObject{{"module", QJsonObject{{"code", 42}}}} << std::optional<QString>("42");
        QTest::newRow("module without code")
            << QJsonObject{{"module", QJsonObject{{"id", 1}}}} << std::optional<QString>(QString());
        QTest::newRow("module not a map") << QJsonObject{{"module", "SB-7"}} << std::optional<QString>();
        QTest::newRow("no module") << QJsonObject{} << std::optional<QString>();
    }
    void measurementHandOffPresetsTheWizard() {
        QFETCH(QJsonObject, handoff);
        QFETCH(std::optional<QString>, code);
        open(6);
        auto* sinash = qobject_cast<SinashScreen*>(shell->currentView());
        QVERIFY(sinash);
        // Calls the workspace's use-in-order callback directly, in place of its own button.
        sinash->onUseInOrder()(handoff);
        QCOMPARE(shell->currentIndex(), 0);
        auto* wizard = qobject_cast<OrderWizard*>(shell->currentView());
        QVERIFY(wizard);
        QCOMPARE(wizard->objectName(), QString("wizard-1"));
        QCOMPARE(wizard->initialModuleCode(), code);
        QCOMPARE(toastText(), L10n::t("sin.useInOrder"));
    }

    // Opening a module in the workspace goes to index 6 and builds the workspace with that module,
    // named sinash-N.
    void openInSinashRestartsTheWorkspaceEvenWhenShown() {
        open(7);
        auto* catalogue = qobject_cast<ModuleCatalogScreen*>(shell->currentView());
        const auto openIn = catalogue->onOpenInSinash();
        const QJsonObject a{{"code", "A"}, {"id", 1}};
        openIn(a);
        QCOMPARE(shell->currentIndex(), 6);
        QPointer<SinashScreen> first = qobject_cast<SinashScreen*>(shell->currentView());
        QVERIFY(first);
        QCOMPARE(first->objectName(), QString("sinash-1"));
        QCOMPARE(first->initialModule(), std::optional<QJsonObject>(a));

        const QJsonObject b{{"code", "B"}, {"id", 2}};
        openIn(b); // the workspace is the current view: it is still built anew
        flushDeletes();
        QVERIFY(!first);
        auto* second = qobject_cast<SinashScreen*>(shell->currentView());
        QCOMPARE(second->objectName(), QString("sinash-2"));
        QCOMPARE(second->initialModule(), std::optional<QJsonObject>(b));
        // These hand-offs build no wizard, and the shell opened on the catalogue, so the wizard
        // counter stays at 0.
        QCOMPARE(shell->wizardSeq(), 0);
    }

    void orderCreatedOpensTheListWithFreshCaches() {
        open(0);
        QSignalSpy orders(shell->ordersController(), &MyOrdersController::invalidated);
        QSignalSpy profile(shell->profileController(), &ProfileController::invalidated);
        auto* wizard = qobject_cast<OrderWizard*>(shell->currentView());
        // The wizard's own toast is shown first, so the later check proves that the shell's
        // created toast replaces it.
        Toast::show(shell, QStringLiteral("wizard's own toast"), ToastType::success);
        wizard->onOrderCreated()(); // from inside the wizard that is about to go
        // Creating an order invalidates both caches exactly once and moves to the orders list at
        // index 1.
        QCOMPARE(orders.size(), 1);
        QCOMPARE(profile.size(), 1);
        QCOMPARE(shell->currentIndex(), 1);
        QVERIFY(qobject_cast<QWidget*>(shell->currentView()));
        QCOMPARE(toastText(), L10n::t("shell.created"));
        flushDeletes(); // the wizard goes safely after its callback returned
    }

    void profileOpensOrdersThroughAJump() {
        // The profile's jump passes a date range and statuses to the orders controller and resets
        // it to page 1 before showing the list.
        open(3);
        auto* view = qobject_cast<ProfileView*>(shell->currentView());
        OrdersJump jump;
        jump.from = QDate(2025, 3, 1);
        jump.to = QDate(2025, 3, 31);
        jump.statuses = {"ready", "delivery"};
        view->onOpenOrders()(jump);
        QCOMPARE(shell->currentIndex(), 1);
        MyOrdersController* ctl = shell->ordersController();
        QCOMPARE(ctl->statuses(), (QSet<QString>{"ready", "delivery"}));
        QCOMPARE(ctl->from(), std::optional<QDate>(QDate(2025, 3, 1)));
        QCOMPARE(ctl->to(), std::optional<QDate>(QDate(2025, 3, 31)));
        QCOMPARE(ctl->page(), 1);

        // Only one date: all dates.
        shell->go(3);
        OrdersJump half;
        half.from = QDate(2025, 3, 1);
        qobject_cast<ProfileView*>(shell->currentView())->onOpenOrders()(half);
        QCOMPARE(ctl->from(), std::optional<QDate>());
        // A half range clears the dates, and because this jump carries no statuses, the status
        // filter is cleared as well.
        QCOMPARE(ctl->statuses(), QSet<QString>());
    }

    void invitationWatcherOpensTheMeetings() {
        open(2);
        // The invitation watcher reaches the current shell and switches it to the meetings view.
        MeetingInviteWatcher::instance().openMeetings();
        QCOMPARE(shell->currentIndex(), 5);
    }

    // ---- lock ----

    void lockWithoutPinPointsToSettings() {
        // init cleared the PIN, so the lock button cannot lock: it opens settings, asks for a PIN
        // in a toast and leaves both watchers running normally.
        open(2);
        shell->findChild<QAbstractButton*>("rail-lock")->click();
        QVERIFY(!shell->isLocked());
        QCOMPARE(shell->currentIndex(), 4);
        QCOMPARE(toastText(), L10n::t("shell.pinFirst"));
        QVERIFY(!MeetingInviteWatcher::instance().suspended());
        QVERIFY(!AlertCallWatcher::instance().suspended());
    }

    void lockSuspendsAndUnlockResumes() {
        // A PIN has to exist before open so that lock() actually locks.
        QVERIFY(Lock::instance().setPin("2468"));
        open(2);
        QPointer<QWidget> before = shell->currentView();
        QSignalSpy polls(&AlertCallWatcher::instance(), &AlertCallWatcher::polled);

        // Locking drops the current view, shows the PIN page and suspends both watchers.
        shell->lock();
        QVERIFY(shell->isLocked());
        QVERIFY(shell->pinPage());
        QVERIFY(shell->pinPage()->isVisible());
        QVERIFY(!shell->currentView());
        QVERIFY(MeetingInviteWatcher::instance().suspended());
        QVERIFY(AlertCallWatcher::instance().suspended());
        flushDeletes();
        QVERIFY(!before);

        // While locked the heartbeat and the alert polls are skipped.
        shell->heartbeat()->beat();
        AlertCallWatcher::instance().poll();
        QTest::qWait(50);
        // Still only the single beat from open(), and no polled signal.
        QCOMPARE(beats(), 1);
        QCOMPARE(polls.size(), 0);

        // Entering 2, 4, 6 and 8 matches the PIN 2468 and unlocks as soon as the last digit is in.
        for (int d : {2, 4, 6, 8})
            shell->pinPage()->addDigit(d);
        QVERIFY(!shell->isLocked());
        // Unlocking rebuilds a view at the index held before the lock.
        QCOMPARE(shell->currentIndex(), 2);
        QVERIFY(qobject_cast<ProcessView*>(shell->currentView()));
        QVERIFY(!MeetingInviteWatcher::instance().suspended());
        QVERIFY(!AlertCallWatcher::instance().suspended());
        QCOMPARE(polls.size(), 1); // leaving suspension polls at once
        QTRY_COMPARE(beats(), 2);  // and the heartbeat beats at once
        flushDeletes();
        // The PIN page is deleted later, once unlocking is done.
        QVERIFY(!shell->pinPage());
    }

    void settingsLockButtonFollowsThePin() {
        // With no PIN the settings lock button is disabled; after a PIN is set, refreshSecurity
        // enables it, and clicking it locks the shell.
        open(4);
        auto* lockButton = shell->currentView()->findChild<QAbstractButton*>("set-lock");
        QVERIFY(!lockButton->isEnabled());
        QVERIFY(Lock::instance().setPin("1357"));
        qobject_cast<SettingsView*>(shell->currentView())->refreshSecurity();
        QVERIFY(lockButton->isEnabled());
        lockButton->click();
        QVERIFY(shell->isLocked());
    }

    // ---- sign-out and session end ----

    void signOutStopsEverythingAndShowsSignIn() {
        // Logging out from settings stops the heartbeat and both watchers at once; the navigator
        // then ends with the sign-in screen as its only page and no token.
        open(4);
        HeartbeatService* heartbeat = shell->heartbeat();
        QVERIFY(heartbeat->isRunning());
        QVERIFY(MeetingInviteWatcher::instance().isRunning());
        shell->currentView()->findChild<QAbstractButton*>("set-logout")->click();
        QVERIFY(!heartbeat->isRunning());
        QVERIFY(!MeetingInviteWatcher::instance().isRunning());
        QVERIFY(!AlertCallWatcher::instance().isRunning());
        // QTRY because the sign-in screen may replace the pages after the click returns.
        QTRY_VERIFY(qobject_cast<LoginScreen*>(nav->top()));
        QCOMPARE(nav->depth(), 1);
        QVERIFY(!Api::instance().hasToken());
        flushDeletes();
        QVERIFY(!shell);
        // The next heartbeat tick finds no shell: nothing more is sent.
        QTest::qWait(50);
        QCOMPARE(beats(), 1);
    }

    void signInFromTheSignOutPageOpensAShellOnTheFirstView() {
        // A sign-in emitted from the screen left by logout builds a fresh shell on index 0 as the
        // navigator's only page.
        open(4);
        QCoro::waitFor(shell->logout());
        auto* login = qobject_cast<LoginScreen*>(nav->top());
        QVERIFY(login);
        QCoro::waitFor(Api::instance().setToken(QStringLiteral("tok-2")));
        Q_EMIT login->signedIn(QJsonObject{{"full_name", "Aziza"}});
        auto* next = qobject_cast<ShellScreen*>(nav->top());
        QVERIFY(next);
        QCOMPARE(next->currentIndex(), 0);
        QCOMPARE(nav->depth(), 1);
    }

    void sessionEndWhileLockedLeavesNoWatcherSuspended_data() {
        // Covers both ways a session ends while locked: logout, and the navigator replacing all
        // its pages.
        QTest::addColumn<bool>("signOut");
        QTest::newRow("sign-out") << true;
        QTest::newRow("session expiry replaces the pages") << false;
    }
    void sessionEndWhileLockedLeavesNoWatcherSuspended() {
        QFETCH(bool, signOut);
        QVERIFY(Lock::instance().setPin("2468"));
        open(1);
        shell->lock();
        QVERIFY(AlertCallWatcher::instance().suspended());
        if (signOut)
            QCoro::waitFor(shell->logout());
        else
            nav->replaceAll(new QWidget); // what the session-expiry hook does
        flushDeletes();
        // Whichever way the session ends, the destroyed shell leaves both watchers stopped and no
        // longer suspended.
        QVERIFY(!shell);
        QVERIFY(!AlertCallWatcher::instance().isRunning());
        QVERIFY(!AlertCallWatcher::instance().suspended());
        QVERIFY(!MeetingInviteWatcher::instance().isRunning());
        QVERIFY(!MeetingInviteWatcher::instance().suspended());

        // The next session's watcher polls again.
        QSignalSpy polls(&AlertCallWatcher::instance(), &AlertCallWatcher::polled);
        // The spy already listens, so the poll the new shell's watcher sends at once on start
        // counts as one.
        auto* next = new ShellScreen(0);
        nav->replaceAll(next);
        QTRY_VERIFY(AlertCallWatcher::instance().isRunning());
        QCOMPARE(polls.size(), 1);
    }

    void aReplacingShellKeepsTheWatchersRunning() {
        // Replacing one shell with another keeps the singleton watchers running after the old
        // shell is deleted, and openMeetings then reaches the new shell.
        open(4);
        auto* next = new ShellScreen(4); // as after a change of language
        nav->replaceAll(next);
        QTRY_VERIFY(AlertCallWatcher::instance().isRunning());
        flushDeletes();
        QVERIFY(!shell);
        QVERIFY(AlertCallWatcher::instance().isRunning());
        QVERIFY(MeetingInviteWatcher::instance().isRunning());
        MeetingInviteWatcher::instance().openMeetings();
        QCOMPARE(next->currentIndex(), 5);
    }

    // ---- quit ----

    void quitAsksThenFlushesAndEnds_data() {
        // Confirming flushes preferences and then exits with code 0, in that order; cancelling
        // records nothing.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("confirmed") << "quit-ok" << QStringList{"sync", "exit 0"};
        QTest::newRow("cancelled") << "quit-cancel" << QStringList{};
    }
    void quitAsksThenFlushesAndEnds() {
        QFETCH(QString, button);
        QFETCH(QStringList, events);
        open(4);
        // Prefs and exit share one log, so the order of sync and exit can be checked.
        auto log = std::make_shared<ExitLog>();
        Prefs::install(std::make_unique<RecordingPrefs>(log));
        AppExit::install(std::make_unique<RecordingExit>(log));
        // Armed before the click, since the log is checked right after the click returns and the
        // dialog has to be answered by then.
        answerNextDialog(button);
        shell->findChild<QAbstractButton*>("rail-exit")->click();
        QCOMPARE(log->events, events);
        QVERIFY(shell); // the shell itself is left as it was
        QCOMPARE(shell->currentIndex(), 4);
    }

    void settingsQuitRowAsksToo() {
        // The settings exit row opens the same confirmation; no prefs recorder is installed here,
        // so only the exit shows up.
        open(4);
        auto log = std::make_shared<ExitLog>();
        AppExit::install(std::make_unique<RecordingExit>(log));
        answerNextDialog("quit-ok");
        shell->currentView()->findChild<QAbstractButton*>("set-exit")->click();
        QCOMPARE(log->events, QStringList{"exit 0"});
    }

    // ---- frame ----

    void initials_data() {
        // Initials are the first letters of the first two words, upper-cased, with runs of spaces
        // or tabs ignored. A missing or null full_name falls back to username, but a blank one
        // gives V without using username, as does having no name or no user at all.
        QTest::addColumn<QJsonValue>("user");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two words") << QJsonValue(QJsonObject{{"full_name", "aziza karimova"}}) << "AK";
        QTest::newRow("three words, extra blanks")
            << QJsonValue(QJsonObject{{"full_name", "  Ali \t Vali  Soli "}}) << "AV";
        QTest::newRow("one word") << QJsonValue(QJsonObject{{"full_name", "olim"}}) << "O";
        QTest::newRow("username when no full name") << QJsonValue(QJsonObject{{"username", "rustam"}}) << "R";
        QTest::newRow("null full name")
            << QJsonValue(QJsonObject{{"full_name", QJsonValue::Null}, {"username", "b k"}}) << "BK";
        QTest::newRow("blank full name")
            << QJsonValue(QJsonObject{{"full_name", "   "}, {"username", "x"}}) << "V";
        QTest::newRow("no names") << QJsonValue(QJsonObject{{"id", 3}}) << "V";
        QTest::newRow("no user") << QJsonValue() << "V";
        QTest::newRow("cyrillic") << QJsonValue(QJsonObject{{"full_name", "ирина петрова"}}) << "ИП";
    }
    void initials() {
        QFETCH(QJsonValue, user);
        QFETCH(QString, expected);
        const std::optional<QJsonObject> u =
            user.isObject() ? std::optional<QJsonObject>(user.toObject()) : std::nullopt;
        QCOMPARE(ShellScreen::initials(u), expected);
    }

    void topBarShowsTheUser() {
        open(0);
        QCOMPARE(userName(), QString("Aziza Karimova"));
        // The avatar takes its initials from the same full name.
        QCOMPARE(shell->findChild<QWidget*>("avatar")->property("initials").toString(), QString("AK"));
        // Clearing the user updates the top bar at once, to the role text and the fallback V.
        Auth::instance().setUser(std::nullopt);
        QCOMPARE(userName(), L10n::t("shell.role"));
        QCOMPARE(shell->findChild<QWidget*>("avatar")->property("initials").toString(), QString("V"));
    }

    void railTogglesBetweenNarrowAndWide() {
        open(0);
        QWidget* rail = shell->findChild<QWidget*>("rail");
        // The rail starts closed, at its narrow width.
        QCOMPARE(rail->width(), ShellScreen::railClosedWidth);
        QVERIFY(!shell->isRailOpen());
        auto* toggle = shell->findChild<QAbstractButton*>("rail-toggle");
        QCOMPARE(toggle->toolTip(), L10n::t("shell.menuOpen"));
        QCOMPARE(railEntry(1)->toolTip(), L10n::t("shell.nav.orders"));
        toggle->click();
        QVERIFY(shell->isRailOpen());
        // The width changes over time, so the open width is awaited.
        QTRY_COMPARE(rail->width(), ShellScreen::railOpenWidth);
        QCOMPARE(shell->findChild<QAbstractButton*>("rail-toggle")->toolTip(), L10n::t("shell.menuClose"));
        QCOMPARE(railEntry(1)->toolTip(), QString()); // the title is written out instead
        // The open rail shows the long version line with its build number; the closed rail shows
        // only the short version.
        QCOMPARE(shell->findChild<QLabel*>("rail-version")->text(), QString("KORVANTA v1.4.50 · build 92"));
        shell->findChild<QAbstractButton*>("rail-toggle")->click();
        QTRY_COMPARE(rail->width(), ShellScreen::railClosedWidth);
        QCOMPARE(shell->findChild<QLabel*>("rail-version")->text(), QString("v1.4.50"));
    }

    void liveMeetingsShowADot() {
        open(0);
        // Entry 5 shows a live dot while the watcher's live count is 1 and hides it again at 0.
        QVERIFY(!railEntry(5)->property("liveDot").toBool());
        MeetingInviteWatcher::instance().setLiveCount(1);
        QVERIFY(railEntry(5)->property("liveDot").toBool());
        MeetingInviteWatcher::instance().setLiveCount(0);
        QVERIFY(!railEntry(5)->property("liveDot").toBool());
    }

    void connectionPillFollowsTheHeartbeat() {
        open(0);
        QVERIFY(shell->findChild<QWidget*>("conn-pill")->property("online").toBool());
        QTRY_VERIFY(!shell->heartbeat()->isBeating()); // the first beat has been answered
        // A dropped heartbeat turns the pill offline and gives it an explanatory tooltip.
        api->server->on("POST", kBeat, FakeResponse::drop());
        shell->heartbeat()->beat();
        QTRY_VERIFY(!shell->findChild<QWidget*>("conn-pill")->property("online").toBool());
        QCOMPARE(shell->findChild<QWidget*>("conn-pill")->toolTip(), L10n::t("shell.offline.tip"));
    }
};

// Builds the application and runs each private slot as a test, with init and cleanup around every
// one.
QTEST_MAIN(ShellTest)
#include "shell_screen_test.moc"
