/*
 * Support code for the module catalogue tests: inline JSON parsing and compact serialisation, a
 * small fold document, an Env that resets library state and wipes the cache folder when built and
 * again when destroyed, and wrappers that run catalogue loads and cache downloads to their end.
 * Env gives the file cache a lambda that reads its clock field, so advance() moves cache time and
 * the Env must outlive any cache use. previewPath and foldPath build names from the library's own
 * module_files helpers, so a test can plant files where a load will look.
 */
#include "module_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace modfx {

// Status is inserted after parsing, so the literal stays fixed and only that key varies between
// callers.
QJsonObject foldDocument(const QString& status) {
    QJsonObject doc = json(R"({
      "schema": "velpora.fold3d/1",
      "stage_count": 1,
      "orientation": {"quaternion": [0, 0, 0, 1]},
      "panels": [
        {"id": "base", "role": "base", "outline": [[0, 0], [100, 0], [100, 60], [0, 60]]},
        {"id": "front", "role": "wall_outer", "parent": "base", "hinge": [[0, 60], [100, 60]],
         "angle_deg": 90, "axis_angle_deg": 90, "stage": 0,
         "outline": [[0, 60], [100, 60], [100, 100], [0, 100]]}
      ]
    })")
                          .toObject();
    doc.insert(QStringLiteral("status"), status);
    return doc;
}

QByteArray bytes(const QJsonValue& value) {
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QJsonValue json(const char* text) {
    QJsonParseError error{};
    // Wrapping the text in brackets lets a bare string, number or null parse, since a JSON
    // document needs an array or object at top level; element 0 unwraps it again.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text + "]", &error);
    // A malformed literal prints the parser message and the text, then aborts the whole process.
    if (error.error != QJsonParseError::NoError) {
        std::fprintf(stderr, "bad test JSON: %s\n%s\n", qPrintable(error.errorString()), text);
        std::abort();
    }
    return doc.array().at(0);
}

Env::Env() {
    ServerModuleLibrary::resetProcessState();
    QDir(root()).removeRecursively();
    ModuleFileCache::instance().setClock([this] { return clock; });
}

Env::~Env() {
    ServerModuleLibrary::resetProcessState();
    // An empty function drops the lambda that points at this Env before the Env is destroyed.
    ModuleFileCache::instance().setClock({});
    QDir(root()).removeRecursively();
}

QString Env::root() const {
    return ModuleFileCache::root();
}

void Env::serveCatalog(const QJsonArray& modules, const QJsonArray& categories) {
    server().on(QStringLiteral("GET"), QStringLiteral("/v1/packaging-modules"), FakeResponse::data(modules));
    server().on(QStringLiteral("GET"), QStringLiteral("/v1/packaging-categories"),
                FakeResponse::data(categories));
}

void Env::serveFile(const QString& path, const QByteArray& body, int status) {
    server().on(QStringLiteral("GET"), path, FakeResponse::raw(status, body, "application/octet-stream"));
}

void Env::writeFile(const QString& path, const QByteArray& body) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
        QTest::qFail("cannot write a cache file", __FILE__, __LINE__);
}

ServerModuleCatalog load() {
    return awaitTask(ServerModuleLibrary::loadCatalog());
}

ServerModuleCatalog reload(bool paged) {
    const std::optional<ServerModuleCatalog> catalog = awaitTask(ServerModuleLibrary::reloadCached(paged));
    // With no kept list the test is marked failed, and an empty catalogue is returned so the
    // caller can still proceed.
    if (!catalog)
        QTest::qFail("no cached list to reload", __FILE__, __LINE__);
    return catalog.value_or(ServerModuleCatalog{});
}

bool waitIdle(int timeoutMs) {
    return QTest::qWaitFor([] { return !ModuleFileCache::instance().running(); }, timeoutMs);
}

QString previewPath(const QString& root, const QJsonValue& id, const QJsonValue& updatedAt,
                    const QJsonValue& index, int position, const QString& address) {
    // The folder depends only on root and id; the file name joins the part key from index and
    // position, the stamp of updatedAt and an extension taken from the address.
    return ModuleFileCache::moduleFolder(root, id) + QLatin1Char('/') +
           module_files::previewBaseName(module_files::partKey(index, position),
                                         module_files::fileStamp(updatedAt)) +
           QLatin1Char('.') + module_files::previewExtension(address);
}

QString foldPath(const QString& root, const QJsonValue& id, const QJsonValue& updatedAt,
                 const QJsonValue& index, int position, const QJsonValue& foldHash) {
    // Same folder and part key as previewPath, with the fold hash added to the base name and a
    // fixed .json extension.
    return ModuleFileCache::moduleFolder(root, id) + QLatin1Char('/') +
           module_files::foldBaseName(module_files::partKey(index, position),
                                      module_files::fileStamp(updatedAt), foldHash) +
           QStringLiteral(".json");
}

} // namespace modfx
