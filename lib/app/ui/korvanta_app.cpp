/*
 * Builds the root view and the process-wide hooks around it. start() loads configuration and
 * language, connects a language watcher, initialises the session, stores onSessionExpired in Api
 * and starts the update gate. Only then does it create KorvantaApp as the window's central widget
 * and record it in root(), which navigator() reads. A language change first replaces the
 * navigator's stack with one fresh page, then rebuilds the banner. Session expiry holds a guard
 * from the first 401 until the new sign-in page is destroyed, and shutdown() removes the watcher,
 * the hook, the gate and the root.
 */
#include "app/ui/korvanta_app.h"

#include "app/ui/login_screen.h"
#include "app/ui/shell_screen.h"
#include "core/api.h"
#include "core/app_config.h"
#include "core/auth.h"
#include "l10n/l10n.h"
#include "ui/navigator.h"
#include "update/app_update_gate.h"
#include "update/ui/app_update_banner.h"

#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace {

QPointer<KorvantaApp>& root() {
    // A QPointer, so navigator() returns null once the root view has been deleted.
    static QPointer<KorvantaApp> r;
    return r;
}

QMetaObject::Connection& languageWatcher() {
    // Kept so a repeated start() or a shutdown() disconnects the earlier watcher instead of
    // leaving a second one connected.
    static QMetaObject::Connection c;
    return c;
}

bool& switchGuard() {
    static bool guard = false;
    return guard;
}

constexpr int settingsView = 4;

QCoro::Task<> expireSession() {
    if (switchGuard())
        co_return;
    switchGuard() = true;
    try {
        // A failure to clear the token is swallowed, so the user is still cleared and the sign-in
        // page still shown.
        co_await Api::instance().setToken(std::nullopt);
    } catch (...) {
    }
    Auth::instance().setUser(std::nullopt);
    if (Navigator* nav = app::navigator()) {
        QPointer<LoginScreen> login = ShellScreen::makeLoginPage();
        nav->replaceAll(login);
        // Further 401 answers change nothing until this sign-in page has gone.
        if (login)
            co_await qCoro(login.data(), &QObject::destroyed);
    }
    // Without a navigator the guard is released at once; otherwise only after the sign-in page is
    // destroyed.
    switchGuard() = false;
}

// On every change of language: one new page, the only one on the stack.
void onLanguageChanged() {
    Navigator* nav = app::navigator();
    if (!nav)
        return;
    QWidget* page = Auth::isLoggedIn() ? static_cast<QWidget*>(new ShellScreen(settingsView))
                                       : static_cast<QWidget*>(ShellScreen::makeLoginPage());
    nav->replaceAll(page);
}

} // namespace

KorvantaApp::KorvantaApp(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("korvanta-app"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    navigator_ = new Navigator();
    navigator_->push(homePage());
    rebuildBanner();
    // Runs after the language watcher, which was connected at start-up before this view existed.
    connect(&L10n::notifier(), &LangNotifier::changed, this, &KorvantaApp::rebuildBanner);
}

void KorvantaApp::rebuildBanner() {
    auto* old = banner_;
    // The new banner is added to the layout before the old one is taken out, and the old one is
    // deleted later rather than at once.
    banner_ = new AppUpdateBanner(navigator_, this);
    banner_->setObjectName(QStringLiteral("update-") + applang::code(L10n::lang()));
    layout()->addWidget(banner_);
    if (old) {
        layout()->removeWidget(old);
        old->deleteLater();
    }
}

QWidget* KorvantaApp::homePage() {
    if (Api::instance().hasToken())
        return new ShellScreen(0);
    return ShellScreen::makeLoginPage();
}

namespace app {

Navigator* navigator() {
    KorvantaApp* r = root();
    return r ? r->navigator() : nullptr;
}

void onSessionExpired() {
    // Started and never awaited; if expireSession throws past its own handling, the guard is
    // released here so later 401 answers can switch again.
    []() -> QCoro::Task<> {
        try {
            co_await expireSession();
        } catch (...) {
            switchGuard() = false;
        }
    }();
}

bool sessionSwitchInProgress() {
    return switchGuard();
}

QCoro::Task<> start(QMainWindow* window) {
    // Auth initialisation may take any time; if the window is destroyed meanwhile, start completes
    // without a root view.
    QPointer<QMainWindow> guard(window);
    AppConfig::load();
    L10n::load();
    QObject::disconnect(languageWatcher());
    languageWatcher() = QObject::connect(&L10n::notifier(), &LangNotifier::changed, &L10n::notifier(),
                                         [](AppLang) { onLanguageChanged(); });
    co_await Auth::instance().init();
    Api::instance().setOnUnauthorized(&onSessionExpired);
    AppUpdateGate::instance().start();
    if (!guard)
        co_return;
    auto* app = new KorvantaApp();
    root() = app;
    guard->setCentralWidget(app);
}

void shutdown() {
    QObject::disconnect(languageWatcher());
    Api::instance().setOnUnauthorized({});
    AppUpdateGate::instance().stop();
    if (KorvantaApp* r = root())
        r->deleteLater();
    root() = nullptr;
    switchGuard() = false;
}

} // namespace app
