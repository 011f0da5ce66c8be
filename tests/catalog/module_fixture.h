#pragma once

#include "catalog/server_module_library.h"
#include "support/api_fixture.h"
#include "support/await.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace modfx {

// A small valid fold specification with the given status.
QJsonObject foldDocument(const QString& status = QStringLiteral("auto"));

QByteArray bytes(const QJsonValue& value);

// Parses JSON text written in a test; fails the program on bad text.
QJsonValue json(const char* text);

// A clean process for one test: a fresh fake server behind Api, an empty module cache folder,
// forgotten library state and a driven clock.
struct Env {
    Env();
    ~Env();

    ApiFixture api;
    FakeServer& server() { return *api.server; }
    QString root() const;
    QString base() const { return api.server->baseUrl(); }

    qint64 clock = 1'000'000;
    void advance(qint64 ms) { clock += ms; }

    // Routes the two catalogue resources (answers wrapped in {"data": ...}).
    void serveCatalog(const QJsonArray& modules, const QJsonArray& categories = {});
    // Serves bytes at a path (image or JSON file).
    void serveFile(const QString& path, const QByteArray& body, int status = 200);

    // Writes a file into the cache as if it had been downloaded earlier.
    static void writeFile(const QString& path, const QByteArray& body);
};

// Runs the whole-list load to its end.
ServerModuleCatalog load();
ServerModuleCatalog reload(bool paged = false);
// Waits (by running the event loop) until no download runs.
bool waitIdle(int timeoutMs = 10000);

// The cache paths that the module list uses for a module's files.
QString previewPath(const QString& root, const QJsonValue& id, const QJsonValue& updatedAt,
                    const QJsonValue& index, int position, const QString& address);
QString foldPath(const QString& root, const QJsonValue& id, const QJsonValue& updatedAt,
                 const QJsonValue& index, int position, const QJsonValue& foldHash = {});

} // namespace modfx
