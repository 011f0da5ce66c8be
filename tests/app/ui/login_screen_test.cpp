// The sign-in page against the fake server: success, refusals, offline, time-out, 2FA, busy rules.
#include "app/ui/login_screen.h"

#include "core/api.h"
#include "core/app_config.h"
#include "core/auth.h"
#include "l10n/l10n.h"
#include "platform/prefs.h"
#include "platform/secret_store.h"
#include "support/fake_server.h"
#include "support/test_env.h"
#include "ui/lang_picker.h"
#include "ui/theme.h"

#include <QAction>
#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {

// How a failure row is produced. Answer serves the row's FakeResponse. Timeout also cuts the
// receive time-out so that a response that never answers ends quickly. Offline points the client
// at a port where nothing listens.
enum class Mode { Answer, Timeout, Offline };

} // namespace
// Registering both types lets QTest carry them in data columns and read them back with QFETCH.
Q_DECLARE_METATYPE(Mode)
Q_DECLARE_METATYPE(FakeResponse)

class LoginScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    // The page is owned here so that cleanup can destroy it before the server and before the
    // client settings are restored.
    std::unique_ptr<LoginScreen> page;

    // These helpers find widgets by object name. A renamed widget makes them return null, and the
    // test fails at the first use.
    QLineEdit* loginField() { return page->findChild<QLineEdit*>("login-field"); }
    QLineEdit* passwordField() { return page->findChild<QLineEdit*>("password-field"); }
    QPushButton* submitButton() { return page->findChild<QPushButton*>("login-submit"); }
    QWidget* errorStrip() { return page->findChild<QWidget*>("login-error"); }
    QLabel* errorText() { return page->findChild<QLabel*>("login-error-text"); }

    void fill(const QString& login, const QString& password) {
        loginField()->setText(login);
        passwordField()->setText(password);
    }

private Q_SLOTS:
    void initTestCase() { VP::applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    // Every test starts signed out, with default time-outs and a client reset for a new fake
    // server. setToken(nullopt) is waited for, so no token from the previous test is left behind.
    void init() {
        resetTestEnvironment();
        L10n::setLang(AppLang::en);
        server = std::make_unique<FakeServer>();
        AppConfig::setApiBase(server->baseUrl());
        Api& api = Api::instance();
        api.resetClient();
        api.setConnectTimeout(Api::defaultConnectTimeout);
        api.setReceiveTimeout(Api::defaultReceiveTimeout);
        QCoro::waitFor(api.setToken(std::nullopt));
        Auth::instance().setUser(std::nullopt);
        page = std::make_unique<LoginScreen>();
        page->resize(1280, 720);
        page->show();
    }

    void cleanup() {
        page.reset();
        server.reset();
        // The time-out row shortens the receive time-out, so it is restored here however the test
        // ended.
        Api::instance().setReceiveTimeout(Api::defaultReceiveTimeout);
        Api::instance().resetClient();
    }

    void signInStoresSessionAndReportsUser() {
        const QJsonObject user{{"id", 7}, {"full_name", "Ali Valiyev"}, {"username", "ali"}};
        server->on("POST", "/v1/auth/login",
                   FakeResponse::data(QJsonObject{{"token", "tok-123"}, {"user", user}}));
        QSignalSpy signedIn(page.get(), &LoginScreen::signedIn);
        // The login is sent trimmed, the password exactly as typed.
        fill("  ali  ", " pa ss ");
        // Return in the password field submits. The busy state and the disabled button are checked
        // at once, before the event loop can deliver the answer.
        QTest::keyClick(passwordField(), Qt::Key_Return);
        QVERIFY(page->isBusy());
        QVERIFY(!submitButton()->isEnabled());

        QTRY_COMPARE(signedIn.count(), 1);
        // The signal carries the user object from the answer unchanged.
        QCOMPARE(signedIn.at(0).at(0).toJsonObject(), user);
        QCOMPARE(server->count("POST", "/v1/auth/login"), 1);
        const QJsonObject body = server->requestsTo("/v1/auth/login").first().json().toObject();
        QCOMPARE(body.value("login").toString(), QString("ali"));
        QCOMPARE(body.value("password").toString(), QString(" pa ss "));

        QVERIFY(!page->isBusy());
        QVERIFY(Auth::isLoggedIn());
        // The token is kept only in the secret store and never in plain preferences, while the
        // user is saved in the preferences as JSON.
        QCOMPARE(QCoro::waitFor(SecretStore::instance().read("token")), std::optional<QString>("tok-123"));
        QVERIFY(!Prefs::instance().contains("token"));
        const auto storedUser = Prefs::instance().string("user");
        QVERIFY(storedUser.has_value());
        QCOMPARE(QJsonDocument::fromJson(storedUser->toUtf8()).object(), user);
        QVERIFY(errorStrip()->isHidden());
    }

    void failureShowsMessage_data() {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("expected");

        QTest::newRow("server refusal")
            << Mode::Answer << FakeResponse::error(401, "INVALID_CREDENTIALS", "Login yoki parol xato")
            << "Login yoki parol xato";
        QTest::newRow("refusal without a message")
            << Mode::Answer
            << FakeResponse::json(QJsonObject{{"error", QJsonObject{{"code", "LOCKED"}}}}, 403) << "Error";
        // An answer with success status but no token still counts as a failure and has its own
        // message.
        QTest::newRow("2FA: success without a token")
            << Mode::Answer
            << FakeResponse::data(QJsonObject{{"user", QJsonObject{{"id", 1}}}, {"two_factor", true}})
            << "2FA is enabled or no token was received — contact the administrator";
        // A dropped connection and a refused connection give the same message.
        QTest::newRow("offline: connection dropped")
            << Mode::Answer << FakeResponse::drop() << "No connection to the server";
        QTest::newRow("offline: nobody listening")
            << Mode::Offline << FakeResponse() << "No connection to the server";
        // hang never answers. With the receive time-out cut to 300 ms in the test, the time-out
        // message arrives well inside the 10 s wait.
        QTest::newRow("time-out") << Mode::Timeout << FakeResponse::hang()
                                  << "Request timed out — please try again";
    }

    void failureShowsMessage() {
        QFETCH(Mode, mode);
        QFETCH(FakeResponse, answer);
        QFETCH(QString, expected);

        if (mode == Mode::Offline) {
            // A port that was just free: the connection is refused.
            auto gone = std::make_unique<FakeServer>();
            const QString base = gone->baseUrl();
            gone.reset();
            AppConfig::setApiBase(base);
            Api::instance().resetClient();
        } else {
            if (mode == Mode::Timeout)
                Api::instance().setReceiveTimeout(std::chrono::milliseconds(300));
            server->on("POST", "/v1/auth/login", answer);
        }
        QSignalSpy signedIn(page.get(), &LoginScreen::signedIn);
        fill("ali", "secret");
        QTest::mouseClick(submitButton(), Qt::LeftButton);

        // Ten seconds covers the slowest row. QTRY polls, so the faster rows finish early.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), 10000);
        QCOMPARE(page->errorMessage(), std::optional<QString>(expected));
        QVERIFY(!errorStrip()->isHidden());
        QCOMPARE(errorText()->text(), expected);
        // Plain text keeps an error message from the server from being interpreted as markup.
        QCOMPARE(errorText()->textFormat(), Qt::PlainText);
        QCOMPARE(signedIn.count(), 0);
        QVERIFY(!Auth::isLoggedIn());
        // A failed attempt leaves no token in the secret store.
        QCOMPARE(QCoro::waitFor(SecretStore::instance().read("token")), std::nullopt);
        // The fields keep their text, the button is usable again.
        QCOMPARE(loginField()->text(), QString("ali"));
        QCOMPARE(passwordField()->text(), QString("secret"));
        QVERIFY(submitButton()->isEnabled());
    }

    void newAttemptClearsPreviousMessage() {
        // The second answer comes 300 ms late, which leaves time to check the page between the
        // click and the answer.
        server->on("POST", "/v1/auth/login",
                   QList<FakeResponse>{FakeResponse::error(401, "INVALID", "Wrong password"),
                                       FakeResponse::error(401, "INVALID", "Still wrong").after(300)});
        fill("ali", "x");
        QTest::mouseClick(submitButton(), Qt::LeftButton);
        QTRY_COMPARE(page->errorMessage(), std::optional<QString>("Wrong password"));

        QTest::mouseClick(submitButton(), Qt::LeftButton);
        // Hidden as soon as the attempt starts, not when its answer comes.
        QVERIFY(page->isBusy());
        QVERIFY(errorStrip()->isHidden());
        // errorMessage is cleared together with the strip when the attempt starts.
        QCOMPARE(page->errorMessage(), std::nullopt);
        QTRY_COMPARE(page->errorMessage(), std::optional<QString>("Still wrong"));
    }

    void emptyInputDoesNothing_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        // A login of only spaces is refused like an empty one, which fits the login being trimmed
        // before it is sent.
        QTest::newRow("blank login") << "   "
                                     << "secret";
        QTest::newRow("empty login") << ""
                                     << "secret";
        QTest::newRow("empty password") << "ali"
                                        << "";
    }

    void emptyInputDoesNothing() {
        QFETCH(QString, login);
        QFETCH(QString, password);
        server->on("POST", "/v1/auth/login", FakeResponse::data(QJsonObject{{"token", "t"}}));
        fill(login, password);
        // Neither the button nor Return starts an attempt or shows an error. The 100 ms wait lets
        // any stray request reach the server before the count is taken.
        QTest::mouseClick(submitButton(), Qt::LeftButton);
        QTest::keyClick(loginField(), Qt::Key_Return);
        QVERIFY(!page->isBusy());
        QVERIFY(submitButton()->isEnabled());
        QTest::qWait(100);
        QCOMPARE(server->requests().size(), 0);
        QVERIFY(errorStrip()->isHidden());
    }

    void enterInLoginFieldSubmitsOnceWhileBusy() {
        // The 300 ms delay keeps the page busy while the repeated Return presses and the click
        // arrive.
        server->on(
            "POST", "/v1/auth/login",
            FakeResponse::data(QJsonObject{{"token", "t"}, {"user", QJsonObject{{"id", 1}}}}).after(300));
        QSignalSpy signedIn(page.get(), &LoginScreen::signedIn);
        fill("ali", "secret");
        loginField()->setFocus();
        // Enter in the login field submits at once instead of moving on to the password.
        QTest::keyClick(loginField(), Qt::Key_Return);
        QVERIFY(page->isBusy());
        QTest::keyClick(loginField(), Qt::Key_Return);
        QTest::keyClick(passwordField(), Qt::Key_Return);
        QTest::mouseClick(submitButton(), Qt::LeftButton);
        QTRY_COMPARE(signedIn.count(), 1);
        QTest::qWait(50);
        // Only the first submission reaches the server. The wait lets any late duplicate arrive
        // before the count is taken.
        QCOMPARE(server->count("POST", "/v1/auth/login"), 1);
    }

    void pageDestroyedDuringSignIn() {
        server->on(
            "POST", "/v1/auth/login",
            FakeResponse::data(QJsonObject{{"token", "t"}, {"user", QJsonObject{{"id", 1}}}}).after(200));
        fill("ali", "secret");
        QTest::mouseClick(submitButton(), Qt::LeftButton);
        // The page is destroyed while its request is still in flight, since the answer is delayed
        // by 200 ms.
        page.reset();
        // The sign-in still completes; the page being gone is no crash.
        QTRY_VERIFY(Auth::isLoggedIn());
    }

    void eyeFlipsPasswordVisibility() {
        auto* eye = page->findChild<QToolButton*>("password-eye");
        QVERIFY(eye);
        QVERIFY(page->passwordHidden());
        QCOMPARE(passwordField()->echoMode(), QLineEdit::Password);
        QTest::mouseClick(eye, Qt::LeftButton);
        QVERIFY(!page->passwordHidden());
        QCOMPARE(passwordField()->echoMode(), QLineEdit::Normal);
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(passwordField()->echoMode(), QLineEdit::Password);
    }

    void narrowWindowShowsNoBrandPanel() {
        auto* panel = page->findChild<QWidget*>("brand-panel");
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        // 819 and 820 px fall on either side of the width at which the brand panel hides: hidden
        // at 819, shown again at 820.
        page->resize(819, 700);
        QVERIFY(!panel->isVisible());
        page->resize(820, 700);
        QVERIFY(panel->isVisible());
    }

    void languagePickerSetsLanguage() {
        auto* picker = page->findChild<LangPicker*>("lang-picker");
        QVERIFY(picker);
        // The tool tip is in English because init set the language to en.
        QCOMPARE(picker->toolTip(), QString("Language"));
        // The chip sits at the top-right corner, inside the page.
        QVERIFY(picker->geometry().right() < page->width());
        QVERIFY(picker->geometry().left() > page->width() / 2);
        picker->openMenu();
        QStringList names;
        for (QAction* a : picker->menu()->actions())
            names << a->objectName();
        // The menu order is fixed: Uzbek, Russian, English.
        QCOMPARE(names, QStringList({"lang-uz", "lang-ru", "lang-en"}));
        // Triggering the action switches the language at once and saves it as "ru" in the
        // preferences.
        picker->menu()->findChild<QAction*>("lang-ru")->trigger();
        picker->menu()->hide();
        QCOMPARE(L10n::lang(), AppLang::ru);
        QCOMPARE(Prefs::instance().string("ui.lang"), std::optional<QString>("ru"));
    }
};

QTEST_MAIN(LoginScreenTest)
#include "login_screen_test.moc"
