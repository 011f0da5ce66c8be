// The module file cache: file names, allowed addresses, downloads without the session token, the
// cache across a restart, the retry window and the notification throttle (both on a driven clock),
// broken fold files, hostile ids and failed downloads.

#include "module_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace modfx;

namespace {

// Returns part i of a module's "parts" array. A missing array or index gives an empty object, so
// value() lookups return undefined instead of failing.
QJsonObject partOf(const QJsonObject& module, int i = 0) {
    return module.value("parts").toArray().at(i).toObject();
}

// Every file below a folder, as paths relative to it.
QStringList filesBelow(const QString& folder) {
    QStringList out;
    // Hidden is included so that dot-files, such as temporary download leftovers, also appear. The
    // list is sorted so that comparisons don't depend on directory order.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A missing or unreadable file reads as empty bytes, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class ModuleFileCacheTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileNames_data();
    void fileNames();
    void safeNames_data();
    void safeNames();
    void allowedAddresses_data();
    void allowedAddresses();
    void downloadsWithoutTokenAndSurvivesRestart();
    void queueOnceAndRestartDrain();
    void retryWindow_data();
    void retryWindow();
    void notificationThrottle_data();
    void notificationThrottle();
    void invalidFoldFile_data();
    void invalidFoldFile();
    void hostileIdStaysInCache();
    void refusedAddressesNotFetched();
    void failedDownloadLeavesNoFile_data();
    void failedDownloadLeavesNoFile();
    void emptyPreviewFetchedAgain();
};

void ModuleFileCacheTest::fileNames_data() {
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("expected");
    // Every row's value is computed here in the data function; fileNames() only compares it with
    // the expected text.
    const QString stamp = module_files::fileStamp(QJsonValue("2024-05-01T10:00:00Z"));
    // Three properties of the stamp are folded into one bool rendered as "1": at most 8
    // characters, lower case, and no leading zero.
    QTest::newRow("stamp is lower hex, no leading zeros")
        << QString::number(stamp.size() <= 8 && stamp == stamp.toLower() && !stamp.startsWith('0'))
        << QStringLiteral("1");
    // A missing updated_at is hashed as if it were empty text.
    QTest::newRow("stamp of missing is the stamp of empty text")
        << module_files::fileStamp(QJsonValue()) << module_files::fnv1a32Hex(QString());
    QTest::newRow("fnv1a known value") << module_files::fnv1a32Hex("a") << QStringLiteral("e40c292c");
    // Only hex digits of the hash survive, and their case is kept: "sha256:AB-cd" keeps a, 2, 5,
    // 6, A, B, c, d, giving "a256ABcd".
    QTest::newRow("fold hash keeps hex digits")
        << module_files::foldBaseName("1", "ab", QJsonValue("sha256:AB-cd"))
        << QStringLiteral("fold_1_ab_a256ABcd");
    // When no hex digit remains, the hash suffix and its underscore are left off entirely.
    QTest::newRow("fold hash without hex digits")
        << module_files::foldBaseName("1", "ab", QJsonValue("xyz-!")) << QStringLiteral("fold_1_ab");
    QTest::newRow("fold hash none") << module_files::foldBaseName("2", "ab", QJsonValue())
                                    << QStringLiteral("fold_2_ab");
    // A hash that is not a string is ignored, the same as a missing one.
    QTest::newRow("fold hash number")
        << module_files::foldBaseName("2", "ab", QJsonValue(123)) << QStringLiteral("fold_2_ab");
    // 64 hex digits are cut to the first 12.
    QTest::newRow("fold hash long") << module_files::foldBaseName("3", "ab", QJsonValue(QString(64, 'f')))
                                    << QStringLiteral("fold_3_ab_ffffffffffff");
    QTest::newRow("preview name") << module_files::previewBaseName("1", "c0ffee")
                                  << QStringLiteral("preview_1_c0ffee");
    // The extension is matched with case and only at the very end of the path. ".JPG" and ".jpg/b"
    // fall back to png, while a query after ".webp" is ignored.
    QTest::newRow("capital JPG") << module_files::previewExtension("https://x/a.JPG")
                                 << QStringLiteral("png");
    QTest::newRow("webp with query") << module_files::previewExtension("https://x/a.webp?v=3")
                                     << QStringLiteral("webp");
    QTest::newRow("jpeg") << module_files::previewExtension("/a.jpeg") << QStringLiteral("jpeg");
    QTest::newRow("jpg mid path") << module_files::previewExtension("/a.jpg/b") << QStringLiteral("png");
    // A numeric index is used as is; without one, the key is "p" plus the part's position, here 5.
    QTest::newRow("part index number") << module_files::partKey(QJsonValue(2), 5) << QStringLiteral("2");
    QTest::newRow("part without index") << module_files::partKey(QJsonValue(), 5) << QStringLiteral("p5");
}

void ModuleFileCacheTest::fileNames() {
    QFETCH(QString, got);
    QFETCH(QString, expected);
    QCOMPARE(got, expected);
}

// Rows give a raw id and whether safeName returns it unchanged; any name not kept is replaced by a
// hashed form.
void ModuleFileCacheTest::safeNames_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("kept");
    QTest::newRow("number") << "17" << true;
    QTest::newRow("uuid") << "3f2a9c1e-77b0-4c1e-9a51-0c1d2e3f4a5b" << true;
    QTest::newRow("underscore") << "box_A-1" << true;
    QTest::newRow("parent") << ".." << false;
    QTest::newRow("traversal") << "../../escape" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("drive") << "C:" << false;
    QTest::newRow("blank") << "a b" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("non-ascii") << QString::fromUtf8("qutı") << false;
    QTest::newRow("device name") << "con" << false;
    QTest::newRow("device com") << "COM1" << false;
    // COM10 is not a reserved device name, so it is kept, unlike COM1.
    QTest::newRow("not a device") << "COM10" << true;
    QTest::newRow("too long") << QString(65, 'a') << false;
    // 64 characters is the longest name kept; 65 is hashed.
    QTest::newRow("longest") << QString(64, 'a') << true;
}

void ModuleFileCacheTest::safeNames() {
    QFETCH(QString, raw);
    QFETCH(bool, kept);
    const QString name = module_files::safeName(raw);
    if (kept) {
        QCOMPARE(name, raw);
    } else {
        // A refused name becomes "~" followed by 32 lowercase hex digits.
        QVERIFY2(QRegularExpression("^~[0-9a-f]{32}$").match(name).hasMatch(), qPrintable(name));
        // Two calls with the same raw id give the same name, so a refused id still maps to one
        // folder.
        QCOMPARE(module_files::safeName(raw), name); // stable
    }
}

void ModuleFileCacheTest::allowedAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected"); // "" for refused; "BASE" stands for the server base
    // The scheme is lower-cased, relative paths are joined to the server base with or without a
    // leading slash, and plain http is accepted only for a loopback host. "127.0.0.1.example.com"
    // is refused because its host is not loopback.
    QTest::newRow("https") << "https://cdn.example.com/p.png"
                           << "https://cdn.example.com/p.png";
    QTest::newRow("https capital scheme") << "HTTPS://cdn.example.com/p.png"
                                          << "https://cdn.example.com/p.png";
    QTest::newRow("relative") << "/media/p.png?v=1"
                              << "BASE/media/p.png?v=1";
    QTest::newRow("relative without slash") << "media/p.png"
                                            << "BASE/media/p.png";
    QTest::newRow("http loopback") << "http://127.0.0.1:9/p.png"
                                   << "http://127.0.0.1:9/p.png";
    QTest::newRow("http localhost") << "http://localhost/p.png"
                                    << "http://localhost/p.png";
    QTest::newRow("http ipv6 loopback") << "http://[::1]/p.png"
                                        << "http://[::1]/p.png";
    QTest::newRow("http remote") << "http://cdn.example.com/p.png"
                                 << "";
    QTest::newRow("http loopback-looking name") << "http://127.0.0.1.example.com/p.png"
                                                << "";
    QTest::newRow("file") << "file:///etc/passwd"
                          << "";
    QTest::newRow("ftp") << "ftp://127.0.0.1/p.png"
                         << "";
    QTest::newRow("data") << "data:image/png;base64,AAAA"
                          << "";
    QTest::newRow("windows path") << "C:/Users/x/p.png"
                                  << "";
    QTest::newRow("https without host") << "https:///p.png"
                                        << "";
    QTest::newRow("empty") << "  "
                           << "";
}

void ModuleFileCacheTest::allowedAddresses() {
    QFETCH(QString, address);
    QFETCH(QString, expected);
    Env env;
    // The placeholder is swapped for the real base, which is only known once Env exists.
    expected.replace("BASE", env.base());
    const std::optional<QUrl> url = module_files::fileUrl(address);
    // A refused address is nullopt and compares as an empty string.
    QCOMPARE(url ? url->toString() : QString(), expected);
}

void ModuleFileCacheTest::downloadsWithoutTokenAndSurvivesRestart() {
    Env env;
    // A token is set so the test can show that it reaches the catalogue request but not the file
    // downloads.
    awaitTask(Api::instance().setToken(QStringLiteral("secret-token")));
    const QByteArray png = "\x89PNG fake picture";
    env.serveFile("/files/p7.png", png);
    env.serveFile("/files/f7.json", bytes(foldDocument()));
    QJsonObject record = json(R"({"id": 7, "updated_at": "2024-05-01T10:00:00Z", "fold_status": "approved",
      "parts": [{"index": 1, "preview_url": "/files/p7.png?v=2", "svg_url": "/s.svg",
                 "fold_hash": "sha256:ABCDEF0123456789abcdef", "fold_approved": true}]})")
                             .toObject();
    QJsonArray parts = record.value("parts").toArray();
    QJsonObject part = parts.at(0).toObject();
    // fold_url is set to an absolute address built from the live base, unlike the relative
    // preview_url.
    part.insert("fold_url", env.base() + "/files/f7.json");
    parts.replace(0, part);
    record.insert("parts", parts);
    env.serveCatalog(QJsonArray{record});

    // A snapshot of the version; exactly one bump is expected after both files land.
    const int version = ServerModuleLibrary::filesVersion().value();
    QList<std::optional<FilesProgress>> progress;
    QObject context;
    // Every progress value is recorded in order. The context object ties the connection's lifetime
    // to this test.
    QObject::connect(&ServerModuleLibrary::filesProgress(), &ModuleFilesProgress::changed, &context,
                     [&] { progress << ServerModuleLibrary::filesProgress().value(); });

    // First build: nothing cached yet, both files queued.
    const QJsonObject first = load().modules.value(0);
    // The first build returns before any download: preview_path is null, images is empty and
    // fold_spec is absent.
    QCOMPARE(partOf(first).value("preview_path"), QJsonValue(QJsonValue::Null));
    QCOMPARE(first.value("images"), QJsonValue(QJsonArray()));
    QVERIFY(!first.contains("fold_spec"));
    QVERIFY(waitIdle());
    QCOMPARE(ServerModuleLibrary::filesVersion().value(), version + 1);
    // The first progress reported is 0 done of 2, and the last is an empty optional, meaning idle.
    QCOMPARE(progress.value(0), std::optional<FilesProgress>(FilesProgress{0, 2}));
    QCOMPARE(progress.last(), std::optional<FilesProgress>());
    QVERIFY(!ServerModuleLibrary::filesProgress().value());

    // Module files go out without the session token; the catalogue itself carries it.
    for (const QString& path : {QStringLiteral("/files/p7.png"), QStringLiteral("/files/f7.json")}) {
        const QList<RecordedRequest> requests = env.server().requestsTo(path);
        QCOMPARE(requests.size(), 1);
        QVERIFY2(!requests.first().hasHeader("Authorization"), qPrintable(path));
        QVERIFY(!requests.first().header("Cookie").contains("secret"));
    }
    QCOMPARE(env.server().requestsTo("/v1/packaging-modules").value(0).header("Authorization"),
             QByteArray("Bearer secret-token"));

    // A rebuild without a request picks the files up.
    const QString preview = previewPath(env.root(), 7, "2024-05-01T10:00:00Z", 1, 1, "/files/p7.png?v=2");
    const QString fold =
        foldPath(env.root(), 7, "2024-05-01T10:00:00Z", 1, 1, "sha256:ABCDEF0123456789abcdef");
    // The fold name keeps 12 hex digits of the hash: "sha256:ABCDEF0123…" yields a, 2, 5, 6 and
    // then ABCDEF01.
    QVERIFY(fold.endsWith("_a256ABCDEF01.json"));
    const QJsonObject second = reload().modules.value(0);
    QCOMPARE(partOf(second).value("preview_path"), QJsonValue(preview));
    QCOMPARE(second.value("images"), QJsonValue(QJsonArray{preview}));
    QCOMPARE(partOf(second).value("fold_path"), QJsonValue(fold));
    QCOMPARE(second.value("fold_spec"), QJsonValue(foldDocument()));
    QCOMPARE(second.value("fold_spec_page"), QJsonValue(1));
    QCOMPARE(second.value("fold_spec_approved"), QJsonValue(true));
    QCOMPARE(readAll(preview), png);
    // Exactly the two cached files exist, with no temporary files beside them.
    QCOMPARE(filesBelow(env.root()), (QStringList{QDir(env.root()).relativeFilePath(fold),
                                                  QDir(env.root()).relativeFilePath(preview)}));

    // A new start of the program finds the same files on disk and fetches nothing.
    ServerModuleLibrary::resetProcessState();
    env.server().clearRequests();
    const QJsonObject restarted = load().modules.value(0);
    QCOMPARE(partOf(restarted).value("preview_path"), QJsonValue(preview));
    QCOMPARE(restarted.value("fold_spec"), QJsonValue(foldDocument()));
    QVERIFY(!ModuleFileCache::instance().running());
    QCOMPARE(env.server().requestsTo("/files/p7.png").size() +
                 env.server().requestsTo("/files/f7.json").size(),
             0);

    // A module changed on the server gets new file names and fetches them again.
    record.insert("updated_at", "2024-06-01T00:00:00Z");
    env.serveCatalog(QJsonArray{record});
    load();
    QVERIFY(waitIdle());
    QCOMPARE(env.server().requestsTo("/files/p7.png").size(), 1);
}

void ModuleFileCacheTest::queueOnceAndRestartDrain() {
    Env env;
    ModuleFileCache& cache = ModuleFileCache::instance();
    // a.png is answered after 50 ms, so it is still in flight during the checks below.
    env.server().on("GET", "/files/a.png", FakeResponse::raw(200, "A", "image/png").after(50));
    env.serveFile("/files/b.png", "B");
    env.serveFile("/files/c.png", "C");
    const QString a = env.root() + "/m/a.png", b = env.root() + "/m/b.png", c = env.root() + "/m/c.png";

    QVERIFY(cache.enqueue(a, env.base() + "/files/a.png"));
    // The same target path is refused while it is queued, and again while it is downloading.
    QVERIFY(!cache.enqueue(a, env.base() + "/files/a.png")); // already queued
    QCOMPARE(cache.pendingCount(), 1);
    cache.drain();
    QVERIFY(cache.running());
    QVERIFY(!cache.enqueue(a, env.base() + "/files/a.png")); // in flight

    // A drain that ends while a build has just queued more files starts again by itself.
    bool queuedLate = false;
    QObject context;
    // On the first version bump, which comes after the first finished file, c is queued;
    // queuedLate makes this happen only once.
    QObject::connect(&ServerModuleLibrary::filesVersion(), &ModuleFilesVersion::changed, &context, [&] {
        if (!queuedLate)
            queuedLate = cache.enqueue(c, env.base() + "/files/c.png");
    });
    // Queued during the drain: a worker joins for it.
    QVERIFY(cache.enqueue(b, env.base() + "/files/b.png"));
    // A second drain while running: the test expects b to be fetched as well.
    cache.drain();

    QVERIFY(waitIdle());
    QVERIFY(queuedLate);
    // Waited twice, because the drain restarted for c may begin only after the first idle point.
    QVERIFY(waitIdle());
    QCOMPARE(readAll(a), QByteArray("A"));
    QCOMPARE(readAll(b), QByteArray("B"));
    QCOMPARE(readAll(c), QByteArray("C"));
    // Each file is requested exactly once despite the repeated enqueue calls.
    for (const char* path : {"/files/a.png", "/files/b.png", "/files/c.png"})
        QCOMPARE(env.server().requestsTo(path).size(), 1);
    QCOMPARE(cache.pendingCount(), 0);
}

// Rows give the clock advance after a failed download and whether a rebuild then fetches again.
// The window is 120000 ms and includes its end: 119999 does not fetch, 120000 does.
void ModuleFileCacheTest::retryWindow_data() {
    QTest::addColumn<qint64>("after");
    QTest::addColumn<bool>("fetchedAgain");
    QTest::newRow("a minute later") << qint64(60'000) << false;
    QTest::newRow("just under two minutes") << qint64(119'999) << false;
    QTest::newRow("two minutes") << qint64(120'000) << true;
    QTest::newRow("two minutes and a second") << qint64(121'000) << true;
}

void ModuleFileCacheTest::retryWindow() {
    QFETCH(qint64, after);
    QFETCH(bool, fetchedAgain);
    Env env;
    // The first request gets a 500 and the second a 200, so a retry succeeds.
    env.server().on(
        "GET", "/files/r.png",
        QList<FakeResponse>{FakeResponse::raw(500, "down"), FakeResponse::raw(200, "R", "image/png")});
    env.serveCatalog(
        json(R"([{"id": 3, "parts": [{"index": 1, "preview_url": "/files/r.png"}]}])").toArray());
    const int version = ServerModuleLibrary::filesVersion().value();

    load();
    QVERIFY(waitIdle());
    QCOMPARE(env.server().requestsTo("/files/r.png").size(), 1);
    // A failed download does not bump the files version.
    QCOMPARE(ServerModuleLibrary::filesVersion().value(), version); // a failure is no new file

    // Rebuilds within the window do not ask again, however often they run.
    env.advance(after / 2);
    reload();
    QVERIFY(waitIdle());
    env.advance(after - after / 2);
    const QJsonObject rebuilt = reload().modules.value(0);
    // Even when a retry is due, this rebuild still reports a null preview, because the download is
    // only queued.
    QCOMPARE(partOf(rebuilt).value("preview_path"), QJsonValue(QJsonValue::Null));
    QVERIFY(waitIdle());
    QCOMPARE(env.server().requestsTo("/files/r.png").size(), fetchedAgain ? 2 : 1);
    // Only the next rebuild sees the file, and only in rows where it was fetched again.
    QCOMPARE(partOf(reload().modules.value(0)).value("preview_path").isString(), fetchedAgain);
    QVERIFY(waitIdle());
}

void ModuleFileCacheTest::notificationThrottle_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<qint64>("advanceAtFirstFile");
    // Example: with 45 files and no clock advance, the version bumps once when 40 are done and
    // once more after the drain.
    QTest::addColumn<QList<int>>("doneAtSteps"); // files done at each version step; -1 after the drain

    QTest::newRow("quick burst: once at the end") << 3 << qint64(0) << QList<int>{-1};
    // Exactly 4000 ms after the first file is not yet past the throttle, but 4001 ms is, so one
    // bump comes while only 1 file is done.
    QTest::newRow("4 s exactly is not yet") << 3 << qint64(4000) << QList<int>{-1};
    QTest::newRow("past 4 s tells at once") << 3 << qint64(4001) << QList<int>{1, -1};
    QTest::newRow("40 new files tell at once") << 45 << qint64(0) << QList<int>{40, -1};
    // With exactly 40 files, the bump at 40 is the only one, and none follows after the drain.
    QTest::newRow("exactly 40 files") << 40 << qint64(0) << QList<int>{40};
}

void ModuleFileCacheTest::notificationThrottle() {
    QFETCH(int, files);
    QFETCH(qint64, advanceAtFirstFile);
    QFETCH(QList<int>, doneAtSteps);
    Env env;
    ModuleFileCache& cache = ModuleFileCache::instance();
    for (int i = 0; i < files; ++i) {
        const QString name = QStringLiteral("/files/t%1.png").arg(i);
        env.serveFile(name, "T");
        // name.mid(6) strips "/files", so /files/t0.png is saved as root/t/t0.png.
        QVERIFY(cache.enqueue(env.root() + "/t" + name.mid(6), env.base() + name));
    }

    QList<int> steps;
    int maxDone = 0;
    bool advanced = false;
    QObject context;
    QObject::connect(&ServerModuleLibrary::filesProgress(), &ModuleFilesProgress::changed, &context, [&] {
        const auto p = ServerModuleLibrary::filesProgress().value();
        if (!p)
            return;
        QCOMPARE(p->total, files);
        maxDone = std::max(maxDone, p->done);
        // The clock is advanced once, when the first file completes, so the throttle sees that
        // time as already passed.
        if (p->done == 1 && !advanced) {
            advanced = true;
            env.advance(advanceAtFirstFile);
        }
    });
    QObject::connect(&ServerModuleLibrary::filesVersion(), &ModuleFilesVersion::changed, &context, [&] {
        const auto p = ServerModuleLibrary::filesProgress().value();
        // Records the done count at each version bump, or -1 when progress has already been
        // cleared.
        steps << (p ? p->done : -1);
    });
    cache.drain();
    QVERIFY(waitIdle());
    QCOMPARE(steps, doneAtSteps);
    QCOMPARE(maxDone, files);
    QCOMPARE(filesBelow(env.root() + "/t").size(), files);
}

void ModuleFileCacheTest::invalidFoldFile_data() {
    QTest::addColumn<QByteArray>("content");
    // Rows on disk skip the download and test the check of an existing file.
    QTest::addColumn<bool>("alreadyOnDisk"); // left by an earlier run (a crash) instead of downloaded
    const QByteArray valid = bytes(foldDocument());
    QTest::newRow("JSON list") << QByteArray("[1, 2]") << false;
    QTest::newRow("not JSON") << QByteArray("<html>oops</html>") << false;
    QTest::newRow("not a fold specification")
        << QByteArray(R"({"schema": "velpora.fold3d/1", "status": "auto"})") << false;
    // Two panels name each other as parent, so the tree has a cycle.
    QTest::newRow("cycle in the fold tree")
        << bytes(json(R"({"schema": "velpora.fold3d/1", "status": "auto", "stage_count": 1,
              "orientation": {"quaternion": [0, 0, 0, 1]},
              "panels": [{"id": "a", "parent": "b", "hinge": [[0, 0], [1, 0]], "outline": [[0, 0], [1, 0], [1, 1]]},
                         {"id": "b", "parent": "a", "hinge": [[0, 0], [1, 0]], "outline": [[0, 0], [1, 0], [1, 1]]}]})"))
        << false;
    // The first half of a valid document, as an interrupted write would leave it.
    QTest::newRow("half-written file on disk") << valid.left(valid.size() / 2) << true;
    QTest::newRow("list on disk") << QByteArray("[]") << true;
}

void ModuleFileCacheTest::invalidFoldFile() {
    QFETCH(QByteArray, content);
    QFETCH(bool, alreadyOnDisk);
    Env env;
    env.serveFile("/files/bad.json", content);
    env.serveCatalog(
        json(R"([{"id": 4, "parts": [{"index": 1, "svg_url": "/s.svg", "fold_url": "/files/bad.json"}]}])")
            .toArray());
    // Target path for module 4 with no updated_at and no fold hash.
    const QString path = foldPath(env.root(), 4, QJsonValue(), 1, 1);
    if (alreadyOnDisk)
        Env::writeFile(path, content);

    load();
    QVERIFY(waitIdle());
    // A bad file already on disk is judged in place and never downloaded.
    QCOMPARE(env.server().requestsTo("/files/bad.json").size(), alreadyOnDisk ? 0 : 1);
    const QJsonObject rebuilt = reload().modules.value(0);
    QVERIFY(!partOf(rebuilt).contains("fold_path"));
    QVERIFY(!rebuilt.contains("fold_spec"));
    // The invalid file is deleted and its path marked invalid.
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(ModuleFileCache::instance().isInvalid(path));

    // Never fetched again in this process, however long it waits.
    env.advance(10 * 60'000);
    QVERIFY(!partOf(reload().modules.value(0)).contains("fold_path"));
    QVERIFY(waitIdle());
    QCOMPARE(env.server().requestsTo("/files/bad.json").size(), alreadyOnDisk ? 0 : 1);
    QCOMPARE(ModuleFileCache::instance().pendingCount(), 0);

    // After a restart it is fetched again (the server may have mended it).
    ServerModuleLibrary::resetProcessState();
    env.serveFile("/files/bad.json", bytes(foldDocument()));
    load();
    QVERIFY(waitIdle());
    QCOMPARE(reload().modules.value(0).value("fold_spec"), QJsonValue(foldDocument()));
}

void ModuleFileCacheTest::hostileIdStaysInCache() {
    Env env;
    env.serveFile("/files/h.png", "H");
    env.serveFile("/files/h.json", bytes(foldDocument()));
    // Ids and one part index contain path pieces, a device name or an absolute folder.
    env.serveCatalog(json(R"([
      {"id": "../../escape", "parts": [{"index": 1, "preview_url": "/files/h.png", "svg_url": "/s.svg",
                                          "fold_url": "/files/h.json"}]},
      {"id": "CON", "parts": [{"index": "../../../x", "preview_url": "/files/h.png"}]},
      {"id": "/etc", "parts": [{"index": 1, "preview_url": "/files/h.png"}]}
    ])")
                         .toArray());
    load();
    QVERIFY(waitIdle());
    const ServerModuleCatalog catalog = reload();
    QCOMPARE(catalog.modules.size(), 3);

    const QRegularExpression hashed(QStringLiteral("^~[0-9a-f]{32}$"));
    for (const QJsonObject& m : catalog.modules) {
        const QString preview = partOf(m).value("preview_path").toString();
        QVERIFY2(!preview.isEmpty(), qPrintable(m.value("id").toString()));
        // Every preview path stays inside the cache root.
        QVERIFY(ModuleFileCache::insideCache(env.root(), preview));
        const QString folder = QDir(env.root()).relativeFilePath(QFileInfo(preview).absolutePath());
        // Each module's folder is the hashed form; none of these ids is kept as given.
        QVERIFY2(hashed.match(folder).hasMatch(), qPrintable(folder));
        QCOMPARE(readAll(preview), QByteArray("H"));
    }
    // The part index "../../../x" is hashed into the file name as well.
    QVERIFY(QFileInfo(partOf(catalog.modules.at(1)).value("preview_path").toString())
                .fileName()
                .contains(QRegularExpression("^preview_~[0-9a-f]{32}_[0-9a-f]+\\.png$")));
    QCOMPARE(catalog.modules.at(0).value("fold_spec"), QJsonValue(foldDocument()));

    // Nothing was written next to the cache folder or above it. Other test programs keep their own
    // folders beside this program's data folder; those are theirs, not ours.
    const QString appData = QFileInfo(env.root()).absolutePath();
    const QString above = QFileInfo(appData).absolutePath();
    for (const QString& file : filesBelow(above)) {
        // The first path part decides whether a file belongs to another program's folder, which is
        // skipped.
        const QString first = QDir(above).relativeFilePath(file).section(QLatin1Char('/'), 0, 0);
        const bool otherProgram = QFileInfo(above + QLatin1Char('/') + first).isDir() &&
                                  above + QLatin1Char('/') + first != appData;
        if (!otherProgram)
            QVERIFY2(file.contains("/server_modules/~"), qPrintable(file));
    }
    QVERIFY(!QFileInfo::exists(env.root() + "/../../escape"));
    QVERIFY(!QFileInfo::exists("/etc/preview_1_" + module_files::fileStamp(QJsonValue()) + ".png"));

    // A path that leaves the cache is never queued.
    QVERIFY(
        !ModuleFileCache::instance().enqueue(env.root() + "/../outside.png", env.base() + "/files/h.png"));
    QVERIFY(!ModuleFileCache::instance().enqueue(env.root(), env.base() + "/files/h.png"));
}

void ModuleFileCacheTest::refusedAddressesNotFetched() {
    Env env;
    env.serveCatalog(json(R"([
      {"id": 1, "parts": [{"index": 1, "preview_url": "http://example.com/p.png", "svg_url": "/s.svg",
                           "fold_url": "file:///etc/passwd"}]},
      {"id": 2, "parts": [{"index": 1, "preview_url": "ftp://127.0.0.1/p.png"}]}
    ])")
                         .toArray());
    const ServerModuleCatalog catalog = load();
    // Refused addresses are dropped while building: nothing is queued, nothing runs, and no file
    // is written.
    QCOMPARE(ModuleFileCache::instance().pendingCount(), 0);
    QVERIFY(!ModuleFileCache::instance().running());
    for (const QJsonObject& m : catalog.modules) {
        QCOMPARE(partOf(m).value("preview_path"), QJsonValue(QJsonValue::Null));
        QVERIFY(!partOf(m).contains("fold_path"));
    }
    QVERIFY(filesBelow(env.root()).isEmpty());
}

void ModuleFileCacheTest::failedDownloadLeavesNoFile_data() {
    // kind picks one of the four answers built in the test.
    QTest::addColumn<int>("kind");
    QTest::newRow("not found") << 0;
    QTest::newRow("server error") << 1;
    QTest::newRow("connection dropped mid body") << 2;
    QTest::newRow("connection dropped") << 3;
}

void ModuleFileCacheTest::failedDownloadLeavesNoFile() {
    QFETCH(int, kind);
    Env env;
    const QList<FakeResponse> answers{FakeResponse::raw(404, "missing"), FakeResponse::raw(503, "busy"),
                                      FakeResponse::dropMidBody(), FakeResponse::drop()};
    FakeResponse answer = answers.at(kind);
    // The dropped-body case gets a 4096-byte image body, so the connection breaks after part of a
    // plausible file was sent.
    if (kind == 2) {
        answer.body = QByteArray(4096, 'x');
        answer.contentType = "image/png";
    }
    env.server().on("GET", "/files/x.png", answer);
    env.serveCatalog(
        json(R"([{"id": 9, "parts": [{"index": 1, "preview_url": "/files/x.png"}]}])").toArray());
    const int version = ServerModuleLibrary::filesVersion().value();
    load();
    QVERIFY(waitIdle());
    // One download (the network stack itself resends a request once when a connection closes
    // before any answer).
    const int requests = int(env.server().requestsTo("/files/x.png").size());
    // A second request is accepted only for the plain drop.
    QVERIFY2(requests == 1 || (kind == 3 && requests == 2), qPrintable(QString::number(requests)));
    // A failure bumps no version and leaves no progress shown.
    QCOMPARE(ServerModuleLibrary::filesVersion().value(), version);
    QVERIFY(!ServerModuleLibrary::filesProgress().value());
    QCOMPARE(filesBelow(env.root()), QStringList()); // no partial file, no temporary leftovers
    QCOMPARE(partOf(reload().modules.value(0)).value("preview_path"), QJsonValue(QJsonValue::Null));
}

void ModuleFileCacheTest::emptyPreviewFetchedAgain() {
    Env env;
    env.serveFile("/files/e.png", "E");
    env.serveCatalog(
        json(R"([{"id": 8, "parts": [{"index": 1, "preview_url": "/files/e.png"}]}])").toArray());
    const QString preview = previewPath(env.root(), 8, QJsonValue(), 1, 1, "/files/e.png");
    // An empty file is placed where the preview belongs.
    Env::writeFile(preview, QByteArray());
    // The empty file counts as missing: the preview is null and a download is queued.
    QCOMPARE(partOf(load().modules.value(0)).value("preview_path"), QJsonValue(QJsonValue::Null));
    QVERIFY(waitIdle());
    QCOMPARE(partOf(reload().modules.value(0)).value("preview_path"), QJsonValue(preview));
    QCOMPARE(readAll(preview), QByteArray("E"));
}

// The GUI-less main creates only a QCoreApplication, since no widgets are used.
QTEST_GUILESS_MAIN(ModuleFileCacheTest)
#include "module_file_cache_test.moc"
