#pragma once

// The workstation's door to the server's catalogue of packaging modules: loads the module and
// category lists (whole, or one page at a time), turns every module record into a module map with
// the local keys the previews and the order wizard read, and keeps the last raw lists so a list can
// be rebuilt without a request when new files have arrived in the module file cache.

#include "catalog/module_file_cache.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

// A module list that cannot be built from the data at hand (a value of the wrong kind where the
// build reads strictly). The message is the user's text.
class CatalogFormatError : public std::runtime_error {
public:
    explicit CatalogFormatError(const QString& detail);
    QString message() const { return message_; }
    QString detail() const { return detail_; }

private:
    QString message_;
    QString detail_;
};

// One loaded catalogue. Immutable once built; callers copy its lists.
struct ServerModuleCatalog {
    QList<QJsonObject> modules;    // module maps, in server order
    QList<QJsonObject> categories; // category records, sorted by "sort_order"
    std::optional<qint64> total;
    std::optional<qint64> totalPages;
    std::optional<qint64> totalAll;
    QMap<QString, qint64> categoryCounts; // empty unless paged
};

// One page request of the catalogue screen.
struct CatalogQuery {
    qint64 page = 1;
    qint64 perPage = 24;
    QString search;
    std::optional<QString> categoryId;
};

class ServerModuleLibrary {
public:
    ServerModuleLibrary() = delete;

    static constexpr qint64 pageSize = 24;
    static inline const QString catalogErrorCode = QStringLiteral("CATALOG");
    static inline const QString catalogErrorMessage =
        QStringLiteral("Katalog ma\u2019lumoti noto\u2018g\u2018ri");

    // The whole list (no query) or one page. Fails with ApiException (the server's errors, or
    // "CATALOG" for an answer of the wrong shape) or CatalogFormatError.
    static QCoro::Task<ServerModuleCatalog> loadCatalog(std::optional<CatalogQuery> query = std::nullopt);

    // The last list of that kind rebuilt without a request (picking up newly cached files), or none
    // when no such list was loaded in this process.
    static QCoro::Task<std::optional<ServerModuleCatalog>> reloadCached(bool paged = false);

    // Process-wide observables of the file cache: a counter that rises when files have arrived,
    // and the (done, total) of running downloads.
    static ModuleFilesVersion& filesVersion();
    static ModuleFilesProgress& filesProgress();

    // Forgets the process state (last lists and the file cache's memory), as at a new start of the
    // program; the files on disk stay.
    static void resetProcessState();

    // The pure parts, public for the module list's tests.
    static ServerModuleCatalog build(const QJsonArray& modules, const QJsonArray& categories);
    static ServerModuleCatalog paged(const ServerModuleCatalog& catalog, const QJsonObject& meta);
    static QString describe(const QJsonObject& record);
};

// The display name of a module in a language ("uz", "ru", "en").
QString catalogModuleName(const QJsonObject& module, const QString& lang);
// The name of a category record in a language.
QString catalogCategoryName(const QJsonObject& category, const QString& lang);
// The module is approved for orders.
bool moduleFoldApproved(const QJsonObject& module);
// The copy of a module that the order wizard keeps (its fixed keys, missing ones as null).
QJsonObject catalogModuleSnapshot(const QJsonObject& module);
// The folded text a module is searched by, and a query folded the same way.
QString catalogModuleSearchText(const QJsonObject& module);
QString catalogSearchQuery(const QString& query);
// The module matches the query (an empty query matches every module).
bool catalogModuleMatches(const QJsonObject& module, const QString& query);
