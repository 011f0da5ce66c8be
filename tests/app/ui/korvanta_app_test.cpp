/*
 * Start-up tests for the app's root. Each test starts the app in a fresh main window against a
 * fake API server and checks which single page the navigator shows. init builds the fixture,
 * resets the update gate and fixes the saved server address and language. cleanup shuts the app
 * down before destroying the window, then waits briefly so deferred deletions run before the
 * fixture goes. The cases cover starting without a token, a stored token refused by the first
 * config check, two simultaneous 401 answers, language switches on the sign-in and settings pages,
 * and the update strip appearing above the pages.
 */
#include "app/ui/korvanta_app.h"

#include "app/ui/login_screen.h"
#include "app/ui/shell_screen.h"
#include "core/auth.h"
#include "l10n/l10n.h"
#include "platform/prefs.h"
#include "platform/secret_store.h"
#include "support/api_fixture.h"
#include "ui/navigator.h"
#include "update/app_update_gate.h"
#include "update/ui/app_update_banner.h"

#include <QMainWindow>
#include <QPointer>
#include <QTest>

class StartupTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiFixture> fx;
    // The window is owned here and passed to app::start as a raw pointer, so it must outlive the
    // app; that is why cleanup calls app::shutdown before resetting it.
    std::unique_ptr<QMainWindow> window;
    FakeServer& server() { return *fx->server; }

    void startApp() {
        window = std::make_unique<QMainWindow>();
        window->resize(1280, 720);
        // Start-up is awaited before the navigator is checked, and a null navigator fails the test
        // at once.
        awaitTask(app::start(window.get()));
        QVERIFY(app::navigator());
    }
    // Returns the top page only when the navigator holds exactly one page, so a stale page lying
    // underneath fails the test. In every other case it returns null, which makes the qobject_cast
    // checks fail.
    QWidget* onlyPage() {
        Navigator* nav = app::navigator();
        return nav && nav->depth() == 1 ? nav->top() : nullptr;
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<ApiFixture>();
        AppUpdateGate::instance().reset();
        // Start-up reads the server address from the preferences: keep it on the fake server.
        Prefs::instance().setString("api_base", server().baseUrl());
        // The saved preference is English while the live language is set to Uzbek, so
        // startWithoutToken can show that start-up applies the saved preference.
        Prefs::instance().setString("ui.lang", "en");
        L10n::notifier().setValue(AppLang::uz);
    }
    void cleanup() {
        app::shutdown();
        window.reset();
        AppUpdateGate::instance().reset();
        // Deferred deletions of pages and the strip run here, before the fixture and its server
        // are destroyed.
        QTest::qWait(20); // let deferred deletions run
        fx.reset();
    }

    void startWithoutToken() {
        startApp();
        QCOMPARE(L10n::lang(), AppLang::en);
        QVERIFY(qobject_cast<LoginScreen*>(onlyPage()));
        // Without a token the config endpoint must not be called. The wait gives any such request
        // time to reach the fake server before the count is taken.
        QTest::qWait(100);
        QCOMPARE(server().count("GET", "/v1/app/config"), 0);
    }

    void storedTokenRejected() {
        awaitTask(SecretStore::instance().write("token", "old"));
        Prefs::instance().setString("user", R"({"full_name":"Ali Valiyev"})");
        // The 401 comes 100 ms late, so the shell can be checked on screen before the failure
        // replaces it.
        server().on("GET", "/v1/app/config",
                    FakeResponse::error(401, "UNAUTHENTICATED", "expired").after(100));
        startApp();
        // The stored token is not tried at start: the shell opens on the order wizard.
        auto* shell = qobject_cast<ShellScreen*>(onlyPage());
        QVERIFY(shell);
        QCOMPARE(shell->currentIndex(), 0);
        // The gate's first check meets 401: the sign-in page replaces everything.
        QTRY_VERIFY(qobject_cast<LoginScreen*>(onlyPage()));
        QVERIFY(!Api::instance().hasToken());
        QVERIFY(!awaitTask(SecretStore::instance().read("token")).has_value());
        QVERIFY(!Auth::instance().user().has_value());
        QVERIFY(app::sessionSwitchInProgress()); // until that sign-in page leaves
    }

    void simultaneousUnauthorized() {
        startApp();
        awaitTask(Api::instance().setToken("t"));
        // Replacing every page with a bare widget means a sign-in page can only appear because a
        // 401 caused a switch.
        app::navigator()->replaceAll(new QWidget());
        QTest::qWait(10);
        server().on("GET", "/v1/a", FakeResponse::error(401, "UNAUTHENTICATED", "a"));
        server().on("GET", "/v1/b", FakeResponse::error(401, "UNAUTHENTICATED", "b"));

        std::optional<QString> codeA, codeB;
        // Each call catches the ApiException and stores its message. This lets both requests be
        // checked on their own, apart from how the app reacts to the 401.
        auto call = [](QString path, std::optional<QString>* out) -> QCoro::Task<> {
            try {
                co_await Api::instance().request("GET", path);
            } catch (const ApiException& e) {
                *out = e.message();
            }
        };
        auto a = call("/v1/a", &codeA);
        auto b = call("/v1/b", &codeB);
        QTRY_VERIFY(codeA && codeB);
        QCOMPARE(*codeA, "a");
        QCOMPARE(*codeB, "b");
        // A QPointer becomes null if the sign-in page is deleted, so the later comparisons also
        // catch the page being replaced and freed.
        QPointer<QWidget> login = onlyPage();
        QVERIFY(qobject_cast<LoginScreen*>(login));
        QTest::qWait(50);
        QCOMPARE(onlyPage(), login.data()); // the second 401 did not switch again

        // A 401 while that sign-in page is shown changes nothing either.
        std::optional<QString> codeC;
        auto c = call("/v1/a", &codeC);
        QTRY_VERIFY(codeC);
        QTest::qWait(20);
        QCOMPARE(onlyPage(), login.data());
    }

    void languageChangeOnLogin() {
        startApp();
        QPointer<QWidget> before = onlyPage();
        QVERIFY(qobject_cast<LoginScreen*>(before));
        // Switching the language must rebuild the sign-in page as a new object, save "ru" in the
        // preferences and rename the banner after the new language.
        L10n::setLang(AppLang::ru);
        QWidget* after = onlyPage();
        QVERIFY(qobject_cast<LoginScreen*>(after));
        QVERIFY(after != before.data());
        QCOMPARE(*Prefs::instance().string("ui.lang"), "ru");
        QCOMPARE(qobject_cast<KorvantaApp*>(window->centralWidget())->banner()->objectName(), "update-ru");
    }

    void languageChangeInSettings() {
        awaitTask(SecretStore::instance().write("token", "t"));
        startApp();
        auto* shell = qobject_cast<ShellScreen*>(onlyPage());
        QVERIFY(shell);
        // Tab 4 is selected before the switch, and the rebuilt shell must come back on that same
        // index.
        shell->go(4);
        L10n::setLang(AppLang::ru);
        auto* again = qobject_cast<ShellScreen*>(onlyPage());
        QVERIFY(again);
        QCOMPARE(again->currentIndex(), 4);
    }

    void languageChangeWithoutNavigator() {
        // Before the root view exists a language change touches no page.
        L10n::setLang(AppLang::ru);
        QVERIFY(!app::navigator());
    }

    void outdatedStripStandsAbovePages() {
        startApp();
        // The banner is looked up among the central widget's descendants. It starts with no strip
        // because init reset the gate.
        auto* banner = window->centralWidget()->findChild<AppUpdateBanner*>();
        QVERIFY(banner && !banner->strip());
        // Applying a manifest with a min_build for this app makes the gate report outdated. The
        // strip is expected straight after apply, with no wait for the event loop.
        AppUpdateGate::instance().apply(
            QJsonObject{{"apps", QJsonObject{{"korvanta", QJsonObject{{"min_build", 93}}}}}});
        QVERIFY(banner->strip());
    }
};

QTEST_MAIN(StartupTest)
#include "korvanta_app_test.moc"
