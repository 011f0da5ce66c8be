/*
 * Exercises the update gate, the update banner and the self-updater against a fake server. init
 * gives each test a fresh API fixture and a temporary folder set as TMPDIR, plus recorders that
 * capture exits and installer launches instead of performing them. The gate's clock returns the
 * member now, which tests advance by hand. The manifest's "apps" / "korvanta" entry drives the
 * outcome: a numeric min_build above the running build 92 marks it outdated and shows the banner
 * strip, and an entry with a newer build, a valid address and a matching SHA-256 is downloaded,
 * launched and followed by an exit. cleanup uninstalls the recorders and the clock.
 */
#include "update/ui/app_update_banner.h"

#include "core/app_exit.h"
#include "l10n/l10n.h"
#include "order/ui/order_wizard.h"
#include "support/api_fixture.h"
#include "update/app_update_gate.h"
#include "update/self_updater.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

// Records each exit code instead of ending the process. The list it points to belongs to the test
// and must outlive it, which is why cleanup uninstalls the recorder.
struct ExitRecorder : AppExit {
    QList<int>* codes;
    explicit ExitRecorder(QList<int>* c) : codes(c) {}
    void exit(int code) override { codes->append(code); }
};

// Reads the installer file at launch time, so the test can check the bytes that were handed over
// even if the file is deleted afterwards. It reports every launch as started.
struct LaunchRecorder : InstallerLauncher {
    struct Launch {
        QString program;
        QStringList arguments;
        QByteArray contents;
    };
    QList<Launch>* launches;
    explicit LaunchRecorder(QList<Launch>* l) : launches(l) {}
    bool startDetached(const QString& program, const QStringList& arguments) override {
        QFile f(program);
        f.open(QIODevice::ReadOnly);
        launches->append({program, arguments, f.readAll()});
        return true;
    }
};

// The expected digest of these bytes goes into the manifest entry.
const QByteArray kInstaller = "MZ fake installer bytes";

// Lower-case hex SHA-256, 64 characters long.
QString digestOf(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QJsonObject manifest(const QJsonObject& entry) {
    return QJsonObject{{"apps", QJsonObject{{"korvanta", entry}}}};
}

// Every installer file left anywhere under the temporary folder.
QStringList leftovers(const QString& root) {
    QStringList found;
    QDirIterator it(root, {"korvanta-update-*"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    return found;
}

} // namespace

class UpdateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiFixture> fx;
    std::unique_ptr<QTemporaryDir> tmp;
    QList<int> exits;
    QList<LaunchRecorder::Launch> launches;
    QDateTime now;

    FakeServer& server() { return *fx->server; }
    // The defaults describe an installable update: min_build 90 is not outdated, build 93 is newer
    // than 92, the address points at the fake server and the digest matches. Each override
    // replaces one key.
    QJsonObject entry(const QJsonObject& overrides = {}) {
        QJsonObject e{{"min_build", 90},
                      {"version", "1.5.0"},
                      {"build", 93},
                      {"url", server().baseUrl() + "/dl/setup.exe"},
                      {"sha256", digestOf(kInstaller)}};
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            e.insert(it.key(), it.value());
        return e;
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<ApiFixture>();
        tmp = std::make_unique<QTemporaryDir>();
        // The downloaded installer lands under the temporary folder, where leftovers() and the
        // startsWith check can see it.
        qputenv("TMPDIR", tmp->path().toLocal8Bit());
        exits.clear();
        launches.clear();
        AppExit::install(std::make_unique<ExitRecorder>(&exits));
        SelfUpdater::installLauncher(std::make_unique<LaunchRecorder>(&launches));
        // Drops any wizard count left by an earlier test, since an open wizard blocks installs.
        while (SelfUpdater::openWizards() > 0)
            SelfUpdater::wizardClosed();
        // A fixed moment for the gate's clock; tick tests move it forward second by second.
        now = QDateTime(QDate(2026, 12, 14), QTime(10, 0), QTimeZone::utc());
        AppUpdateGate::instance().reset();
        AppUpdateGate::instance().setClock([this] { return now; });
        L10n::notifier().setValue(AppLang::en);
        // The default download route returns the fake installer with status 200.
        server().on("GET", "/dl/setup.exe", FakeResponse::raw(200, kInstaller, "application/octet-stream"));
    }
    void cleanup() {
        AppUpdateGate::instance().reset();
        AppUpdateGate::instance().setClock({});
        AppExit::install(nullptr);
        SelfUpdater::installLauncher(nullptr);
        fx.reset();
        qunsetenv("TMPDIR");
    }

    // 92 equals the running build, so it is not outdated. 93 and the fraction 93.7 are outdated.
    // The text "93" and an absent value are ignored. The signal fires only when the flag changes.
    void outdatedFlag_data() {
        QTest::addColumn<QJsonValue>("minBuild");
        QTest::addColumn<bool>("outdated");
        QTest::newRow("same build") << QJsonValue(92) << false;
        QTest::newRow("newer build") << QJsonValue(93) << true;
        QTest::newRow("fraction") << QJsonValue(93.7) << true;
        QTest::newRow("text") << QJsonValue("93") << false;
        QTest::newRow("absent") << QJsonValue() << false;
    }
    void outdatedFlag() {
        QFETCH(QJsonValue, minBuild);
        QFETCH(bool, outdated);
        QSignalSpy spy(&AppUpdateGate::instance(), &AppUpdateGate::outdatedChanged);
        AppUpdateGate::instance().apply(manifest(QJsonObject{{"min_build", minBuild}}));
        QCOMPARE(AppUpdateGate::instance().isOutdated(), outdated);
        QCOMPARE(spy.size(), outdated ? 1 : 0);
        // A manifest without this application's entry changes nothing.
        AppUpdateGate::instance().apply(QJsonObject{{"apps", QJsonObject{{"other", QJsonObject{}}}}});
        AppUpdateGate::instance().apply(QJsonValue("garbage"));
        QCOMPARE(AppUpdateGate::instance().isOutdated(), outdated);
    }

    // Without a token, check makes no request at all. With one, a single request sets the flag and
    // records now as the last success.
    void checksOnlyWithToken() {
        server().on("GET", "/v1/app/config", FakeResponse::data(manifest(QJsonObject{{"min_build", 93}})));
        awaitTask(AppUpdateGate::instance().check());
        QCOMPARE(server().count("GET", "/v1/app/config"), 0);
        awaitTask(Api::instance().setToken("t"));
        awaitTask(AppUpdateGate::instance().check());
        QCOMPARE(server().count("GET", "/v1/app/config"), 1);
        QVERIFY(AppUpdateGate::instance().isOutdated());
        QCOMPARE(AppUpdateGate::instance().lastSuccess(), now);
    }

    void tickTiming() {
        awaitTask(Api::instance().setToken("t"));
        // The three replies come in order: success, a 500 error, then success.
        server().on("GET", "/v1/app/config",
                    QList<FakeResponse>{FakeResponse::data(manifest(QJsonObject{{"min_build", 90}})),
                                        FakeResponse::error(500, "DOWN", "down"),
                                        FakeResponse::data(manifest(QJsonObject{{"min_build", 90}}))});
        auto& gate = AppUpdateGate::instance();
        auto checks = [&] { return server().count("GET", "/v1/app/config"); };

        // Trace: the first tick checks because there has been no success yet. At +599 s nothing
        // happens. At +600 s it checks and fails, so lastSuccess stays at the first time. At +630
        // s the last success is still 630 s old, so it checks again and succeeds.
        gate.tick(); // no successful check yet: checks
        QTRY_COMPARE(checks(), 1);
        QTRY_VERIFY(!gate.isChecking());
        const QDateTime first = now;
        QCOMPARE(gate.lastSuccess(), first);

        now = now.addSecs(599);
        gate.tick(); // fresh: nothing
        // Gives a request that should not happen 50 ms to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(checks(), 1);

        now = now.addSecs(1);
        gate.tick(); // 600 s old: checks, and the server fails
        QTRY_COMPARE(checks(), 2);
        QTRY_VERIFY(!gate.isChecking());
        QCOMPARE(gate.lastSuccess(), first); // a failed check leaves it unchanged

        now = now.addSecs(30);
        gate.tick(); // so the next tick tries again
        QTRY_COMPARE(checks(), 3);
        QTRY_VERIFY(!gate.isChecking());
        QCOMPARE(gate.lastSuccess(), now);
    }

    void bannerFollowsTheFlag() {
        // The banner wraps the page and has no strip while the application is not outdated.
        AppUpdateBanner banner(new QLabel("page"));
        QVERIFY(!banner.strip());
        AppUpdateGate::instance().apply(manifest(
            QJsonObject{{"min_build", 93}, {"version", "1.5.0"}, {"url", "https://dl.example/s.exe"}}));
        QVERIFY(banner.strip());
        const auto* body = banner.strip()->findChild<QLabel*>("app-update-body");
        QVERIFY(body);
        // With a version and an address, the text names both and a download button is added.
        // Without them, the text is shorter and there is no button. At 92 the strip is removed.
        // openDownload rejects file and javascript addresses.
        QCOMPARE(body->text(), QString("KORVANTA 1.4.50 (build 92) is out of date — new version: 1.5.0. ") +
                                   l10n::tr("upd.flat") + " https://dl.example/s.exe");
        QVERIFY(banner.strip()->findChild<QPushButton*>("app-update-download"));

        AppUpdateGate::instance().apply(manifest(QJsonObject{{"min_build", 94}}));
        QVERIFY(banner.strip());
        QCOMPARE(banner.strip()->findChild<QLabel*>("app-update-body")->text(),
                 QString("KORVANTA 1.4.50 (build 92) is out of date. ") + l10n::tr("upd.flat"));
        QVERIFY(!banner.strip()->findChild<QPushButton*>("app-update-download"));

        AppUpdateGate::instance().apply(manifest(QJsonObject{{"min_build", 92}}));
        QVERIFY(!banner.strip());
        QVERIFY(!AppUpdateBanner::openDownload("file:///etc/passwd"));
        QVERIFY(!AppUpdateBanner::openDownload("javascript:alert(1)"));
    }

    void installsVerifiedBuild() {
        // Upper-case digest accepted; the installer starts with the silent switches, then the app ends.
        awaitTask(SelfUpdater::maybeInstall(entry({{"sha256", digestOf(kInstaller).toUpper()}})));
        QCOMPARE(server().count("GET", "/dl/setup.exe"), 1);
        QVERIFY(!server().requestsTo("/dl/setup.exe").first().hasHeader("Authorization"));
        QCOMPARE(launches.size(), 1);
        QVERIFY(launches.first().program.endsWith("/korvanta-update-93.exe"));
        QVERIFY(launches.first().program.startsWith(tmp->path()));
        QCOMPARE(launches.first().arguments, (QStringList{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART"}));
        QCOMPARE(launches.first().contents, kInstaller);
        QCOMPARE(exits, QList<int>{0});
        QVERIFY(!SelfUpdater::running());
    }

    void nothingToInstall_data() {
        QTest::addColumn<QJsonObject>("overrides");
        // Each row blocks the install before any download: a build that is not newer, a build
        // given as text, a 63-character digest, an empty address, plain http to another host, and
        // a file address.
        QTest::newRow("same build") << QJsonObject{{"build", 92}};
        QTest::newRow("build as text") << QJsonObject{{"build", "93"}};
        QTest::newRow("short digest") << QJsonObject{{"sha256", digestOf(kInstaller).left(63)}};
        QTest::newRow("empty url") << QJsonObject{{"url", ""}};
        QTest::newRow("plain http elsewhere") << QJsonObject{{"url", "http://dl.example/setup.exe"}};
        QTest::newRow("file address") << QJsonObject{{"url", "file:///tmp/setup.exe"}};
    }
    void nothingToInstall() {
        QFETCH(QJsonObject, overrides);
        awaitTask(SelfUpdater::maybeInstall(entry(overrides)));
        QCOMPARE(server().count("GET", "/dl/setup.exe"), 0);
        QVERIFY(launches.isEmpty());
        QVERIFY(exits.isEmpty());
    }

    void openWizardBlocksInstall() {
        // A guard in scope counts as an open wizard, so nothing is downloaded.
        OpenWizardGuard wizard;
        awaitTask(SelfUpdater::maybeInstall(entry()));
        QCOMPARE(server().count("GET", "/dl/setup.exe"), 0);
        QVERIFY(launches.isEmpty());
    }

    void wizardOpenedDuringDownloadDeletesFile() {
        // The reply is delayed 200 ms, and a wizard is opened the moment the server receives the
        // request, that is, in the middle of the download. Nothing is launched, the app does not
        // exit, and the downloaded file is removed.
        FakeResponse slow = FakeResponse::raw(200, kInstaller, "application/octet-stream");
        slow.delayMs = 200;
        server().on("GET", "/dl/setup.exe", slow);
        std::unique_ptr<OpenWizardGuard> wizard;
        connect(&server(), &FakeServer::requestReceived, this,
                [&](const RecordedRequest&) { wizard = std::make_unique<OpenWizardGuard>(); });
        awaitTask(SelfUpdater::maybeInstall(entry()));
        QCOMPARE(server().count("GET", "/dl/setup.exe"), 1);
        QVERIFY(launches.isEmpty());
        QVERIFY(exits.isEmpty());
        QCOMPARE(leftovers(tmp->path()), QStringList());
        QVERIFY(!SelfUpdater::running());
    }

    void digestMismatchDeletesFile() {
        // Sixty-four 'a' characters do not match, so the file is downloaded but never launched,
        // and it is removed.
        awaitTask(SelfUpdater::maybeInstall(entry({{"sha256", QString(64, 'a')}})));
        QCOMPARE(server().count("GET", "/dl/setup.exe"), 1);
        QVERIFY(launches.isEmpty());
        QCOMPARE(leftovers(tmp->path()), QStringList());
    }

    void failedDownloadIsSilent() {
        // A 404 ends quietly: no launch, no file left behind, and the updater no longer running.
        server().on("GET", "/dl/setup.exe", FakeResponse::raw(404, "missing"));
        awaitTask(SelfUpdater::maybeInstall(entry()));
        QVERIFY(launches.isEmpty());
        QVERIFY(!SelfUpdater::running());
        QCOMPARE(leftovers(tmp->path()), QStringList());
    }

    void wizardsAreCounted() {
        {
            // Constructing an OrderWizard raises the count and destroying it lowers it. A further
            // wizardClosed call leaves the count at zero.
            OrderWizard wizard(std::nullopt, {});
            QCOMPARE(SelfUpdater::openWizards(), 1);
        }
        QCOMPARE(SelfUpdater::openWizards(), 0);
        SelfUpdater::wizardClosed();
        QCOMPARE(SelfUpdater::openWizards(), 0); // never below zero
    }
};

QTEST_MAIN(UpdateTest)
#include "app_update_banner_test.moc"
