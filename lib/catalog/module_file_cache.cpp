/*
 * Names, stores and downloads module files in the on-disk cache. The name helpers build file names
 * only from safe pieces, and fileUrl decides which addresses may be fetched at all. cachedPreview
 * and cachedFold answer from disk, and fold specs also from an in-memory memo. On a miss they
 * queue the path through enqueue, and a later drain starts up to six worker coroutines that take
 * queued paths in order and call download for each. Workers report progress and raise the version
 * counter in batches through publish, and the last worker to end calls finishDrain. reset bumps a
 * generation number so that older workers stop touching state.
 */
#include "catalog/module_file_cache.h"

#include "core/api.h"
#include "geometry/fold3d_spec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <chrono>

namespace {

// The text of a name piece: a text as it is, other values in their text form, nothing for null.
QString pieceText(const QJsonValue& value) {
    // Null and missing values both give an empty text; other non-text values take the text form
    // from foldTextForm.
    if (value.isString())
        return value.toString();
    if (value.isNull() || value.isUndefined())
        return {};
    return foldTextForm(value);
}

bool isSafeChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
}

// Device names that Windows reserves in every folder, whatever the extension.
bool isReservedDeviceName(const QString& name) {
    // The name is compared upper-cased, so "con" and "Lpt3" match. Only a digit 1..9 may follow
    // COM or LPT, so "COM0" and "COM10" do not match.
    const QString upper = name.toUpper();
    static const QStringList fixed{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                   QStringLiteral("NUL")};
    if (fixed.contains(upper))
        return true;
    return upper.size() == 4 &&
           (upper.startsWith(QLatin1String("COM")) || upper.startsWith(QLatin1String("LPT"))) &&
           upper.at(3) >= QLatin1Char('1') && upper.at(3) <= QLatin1Char('9');
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

qint64 steadyMs() {
    using namespace std::chrono;
    // The steady clock never goes back, so the retry and notify intervals are unaffected by
    // wall-clock changes.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// ---- observables -----------------------------------------------------------------------------

void ModuleFilesVersion::raise() {
    // The counter is incremented before the signal, so listeners receive the new value.
    ++value_;
    Q_EMIT changed(value_);
}

void ModuleFilesProgress::set(const std::optional<FilesProgress>& value) {
    // Signals only on a real change, so repeated publishes of the same (done, total) pair stay
    // silent.
    if (value_ == value)
        return;
    value_ = value;
    Q_EMIT changed();
}

// ---- names -----------------------------------------------------------------------------------

namespace module_files {

QString fnv1a32Hex(const QString& text) {
    // Uses the 32-bit FNV-1a offset basis and prime: each UTF-8 byte is XORed in, then the hash is
    // multiplied with wrap-around in quint32. Without padding, the hex text is 1 to 8 digits long.
    quint32 hash = 0x811c9dc5u;
    const QByteArray bytes = text.toUtf8();
    for (const char c : bytes) {
        hash ^= static_cast<quint8>(c);
        hash *= 0x01000193u;
    }
    return QString::number(hash, 16);
}

QString fileStamp(const QJsonValue& updatedAt) {
    // A changed "updated_at" text gives a new stamp and so new file names, so files of an older
    // module state are not picked up.
    return fnv1a32Hex(pieceText(updatedAt));
}

QString safeName(const QString& raw) {
    // The reserved-name check runs only on text that is already all safe characters. Example:
    // "abc-1" is kept, while "a/b" or a 65-character id becomes "~" plus 32 hex digits. Since "~"
    // is not a safe character, a hashed name never equals a kept one.
    const bool safe = !raw.isEmpty() && raw.size() <= 64 &&
                      std::all_of(raw.cbegin(), raw.cend(), isSafeChar) && !isReservedDeviceName(raw);
    if (safe)
        return raw;
    const QByteArray digest = QCryptographicHash::hash(raw.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QLatin1Char('~') + QString::fromLatin1(digest.left(32));
}

QString partKey(const QJsonValue& index, int position) {
    // Parts without an index are told apart by the position the caller supplies.
    if (index.isNull() || index.isUndefined())
        return QLatin1Char('p') + QString::number(position);
    return safeName(pieceText(index));
}

QString previewBaseName(const QString& partKey, const QString& stamp) {
    return QStringLiteral("preview_") + partKey + QLatin1Char('_') + stamp;
}

QString foldBaseName(const QString& partKey, const QString& stamp, const QJsonValue& foldHash) {
    // Only hex digits of the fold hash are kept, at most 12. Example: key "3", stamp "1a2b", hash
    // "ab12zz34cd" gives "fold_3_1a2b_ab1234cd". A non-text hash, or one with no hex digits, adds
    // no suffix.
    QString name = QStringLiteral("fold_") + partKey + QLatin1Char('_') + stamp;
    if (foldHash.isString()) {
        QString hex;
        for (const QChar c : foldHash.toString()) {
            const char16_t u = c.unicode();
            if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))
                hex.append(c);
        }
        if (!hex.isEmpty())
            name += QLatin1Char('_') + hex.left(12);
    }
    return name;
}

QString previewExtension(const QString& address) {
    // The extension must end the address or come before "?". So "x.jpg?v=2" gives "jpg", while
    // "x.JPG" and "x.jpg#top" give "png".
    static const QRegularExpression pattern(QStringLiteral("\\.(png|jpe?g|webp)(?:\\?|$)"));
    const QRegularExpressionMatch match = pattern.match(address);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("png");
}

std::optional<QUrl> fileUrl(const QString& address) {
    // The address is trimmed before parsing, so surrounding blanks never make it invalid.
    const QString text = address.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QUrl parsed(text);
    if (!parsed.isValid())
        return std::nullopt;
    if (parsed.scheme().isEmpty()) {
        // Relative to the server: the same host and scheme as every other server call.
        const QUrl joined(Api::resolve(text));
        const QString scheme = joined.scheme().toLower();
        // The joined result must itself be http or https with a host; otherwise there is nothing
        // to fetch.
        if (!joined.isValid() || joined.host().isEmpty() ||
            (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
            return std::nullopt;
        return joined;
    }
    const QString scheme = parsed.scheme().toLower();
    // An absolute address needs a host. Https is allowed for any host, http only for a loopback
    // host, and any other scheme gives none.
    if (parsed.host().isEmpty())
        return std::nullopt;
    if (scheme == QLatin1String("https"))
        return parsed;
    if (scheme == QLatin1String("http") && isLoopbackHost(parsed.host()))
        return parsed;
    return std::nullopt;
}

} // namespace module_files

// ---- cache -----------------------------------------------------------------------------------

ModuleFileCache& ModuleFileCache::instance() {
    // Allocated on first use and never deleted.
    static ModuleFileCache* cache = new ModuleFileCache();
    return *cache;
}

ModuleFileCache::ModuleFileCache()
    : version_(new ModuleFilesVersion()), progress_(new ModuleFilesProgress()) {}

void ModuleFileCache::setClock(Clock clock) {
    clock_ = std::move(clock);
}

qint64 ModuleFileCache::now() const {
    // An empty std::function converts to false, which selects the steady clock.
    return clock_ ? clock_() : steadyMs();
}

QString ModuleFileCache::root() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/server_modules");
}

QString ModuleFileCache::moduleFolder(const QString& root, const QJsonValue& id) {
    return root + QLatin1Char('/') + module_files::safeName(pieceText(id));
}

bool ModuleFileCache::insideCache(const QString& root, const QString& path) {
    // Both paths are made absolute and cleaned, so ".." segments are resolved in the text before
    // comparing. The "/" after the root means neither a sibling such as "server_modules2" nor the
    // root itself counts as inside.
    const QString cleanRoot = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    const QString cleanPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return !cleanRoot.isEmpty() && cleanPath.startsWith(cleanRoot + QLatin1Char('/')) &&
           cleanPath.size() > cleanRoot.size() + 1;
}

std::optional<QString> ModuleFileCache::cachedPreview(const QString& moduleFolder, const QString& baseName,
                                                      const QString& address) {
    const QString path = moduleFolder + QLatin1Char('/') + baseName + QLatin1Char('.') +
                         module_files::previewExtension(address);
    if (!insideCache(root(), path))
        return std::nullopt;
    const QFileInfo info(path);
    // A zero-byte file counts as missing and is queued again.
    if (info.isFile() && info.size() > 0)
        return path;
    // Queuing does not start a download; a caller must call drain afterwards.
    enqueue(path, address);
    return std::nullopt;
}

std::optional<ModuleFileCache::CachedFold>
ModuleFileCache::cachedFold(const QString& moduleFolder, const QString& baseName, const QString& address) {
    const QString path = moduleFolder + QLatin1Char('/') + baseName + QStringLiteral(".json");
    if (!insideCache(root(), path))
        return std::nullopt;
    // The memo is keyed by path and checked before the disk, so a spec is parsed at most once
    // until reset clears it.
    const auto memo = jsonMemo_.constFind(path);
    if (memo != jsonMemo_.constEnd())
        return CachedFold{*memo, path};

    const QFileInfo info(path);
    // A missing or empty file is queued rather than treated as broken.
    if (!info.exists() || info.size() < 1) {
        enqueue(path, address);
        return std::nullopt;
    }
    try {
        QFile file(path);
        // A file that is not a regular file, is larger than 64 MiB or cannot be opened falls
        // through to deletion.
        if (info.isFile() && info.size() <= maxFileBytes && file.open(QIODevice::ReadOnly)) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
            file.close();
            if (error.error == QJsonParseError::NoError && doc.isObject() &&
                Fold3dSpec::tryParse(doc.object())) {
                jsonMemo_.insert(path, doc.object());
                return CachedFold{doc.object(), path};
            }
        }
    } catch (...) {
        // Falls through: the file counts as broken.
    }
    // Reaching here means the file was unreadable, oversized, not a JSON object or rejected by
    // Fold3dSpec. Marking it invalid makes enqueue refuse it until reset.
    QFile::remove(path);
    invalid_.insert(path);
    return std::nullopt;
}

bool ModuleFileCache::enqueue(const QString& path, const QString& address) {
    // Refusing these makes repeated lookups of the same missing file queue it only once.
    if (pending_.contains(path) || inFlight_.contains(path) || invalid_.contains(path))
        return false;
    const auto failed = failedAt_.constFind(path);
    // Example: a failure at 10000 ms refuses the path at 100000 ms (90000 < 120000) and allows it
    // again from 130000 ms.
    if (failed != failedAt_.constEnd() && now() - *failed < retryAfterMs)
        return false;
    if (!insideCache(root(), path) || !module_files::fileUrl(address))
        return false;
    // pendingOrder_ keeps first-in-first-out order, while pending_ maps each path to its address.
    // total_ grows for every entry queued, so progress covers entries added during a drain.
    pendingOrder_.append(path);
    pending_.insert(path, address);
    ++total_;
    return true;
}

void ModuleFileCache::drain() {
    if (pendingOrder_.isEmpty())
        return;
    // The first call of a drain resets the batch counter, stamps the time and publishes (0,
    // total).
    if (!running_) {
        running_ = true;
        batchCount_ = 0;
        lastStep_ = now();
        publish();
    }
    // While a drain runs, workers that found the queue empty have ended; new entries get fresh
    // workers, never more than six at a time.
    const quint64 generation = generation_;
    // Example: with 2 workers active and 10 paths queued, 4 more workers start; with 6 active,
    // none start.
    const int spawn = std::min(workerCount - activeWorkers_, int(pendingOrder_.size()));
    if (spawn <= 0)
        return;
    activeWorkers_ += spawn; // counted first: a worker may end before the next one starts
    for (int i = 0; i < spawn; ++i) {
        QCoro::Task<> task = worker(generation);
        Q_UNUSED(task); // runs on by itself
    }
}

QCoro::Task<> ModuleFileCache::worker(quint64 generation) {
    try {
        // The loop ends when the queue is empty or when reset has changed the generation.
        while (generation == generation_ && !pendingOrder_.isEmpty()) {
            const QString path = pendingOrder_.takeFirst();
            const QString address = pending_.take(path);
            // Marking the path in flight makes enqueue refuse it while it downloads.
            inFlight_.insert(path);
            bool ok = false;
            try {
                ok = co_await download(path, address);
            } catch (...) {
                ok = false;
            }
            // After a reset this worker must leave the new state untouched, so it stops before
            // updating any counter.
            if (generation != generation_)
                break;
            inFlight_.remove(path);
            // done_ counts failures as well as successes, so done reaches total.
            ++done_;
            if (ok) {
                ++batchCount_;
                failedAt_.remove(path);
            } else {
                // The failure time holds the path back for retryAfterMs.
                failedAt_.insert(path, now());
            }
            publish();
        }
    } catch (...) {
        // A listener's failure must not end the process; the drain still finishes.
    }
    workerEnded(generation);
}

void ModuleFileCache::workerEnded(quint64 generation) {
    // After a reset, activeWorkers_ already starts from zero, so a stale worker must not count
    // down.
    if (generation != generation_)
        return;
    // Only the last worker of the current generation finishes the drain.
    if (--activeWorkers_ == 0)
        finishDrain();
}

void ModuleFileCache::finishDrain() {
    running_ = false;
    done_ = 0;
    // total_ restarts from what is still queued, so the next drain's progress counts only those
    // entries.
    total_ = int(pendingOrder_.size());
    progress_->set(std::nullopt);
    // Raises the version for successes that publish held back, so listeners learn of every arrived
    // file.
    if (batchCount_ > 0) {
        batchCount_ = 0;
        lastStep_ = now();
        version_->raise();
    }
    // Entries queued after the workers found the queue empty are picked up by a new drain.
    if (!pendingOrder_.isEmpty())
        drain();
}

void ModuleFileCache::publish(bool end) {
    if (end)
        progress_->set(std::nullopt);
    else
        progress_->set(FilesProgress{done_, total_});
    if (batchCount_ == 0)
        return;
    // The version rises only after 40 successes or more than 4000 ms since the last raise.
    // Example: 3 files with the last raise 5000 ms ago raise it, while 3 files after 1000 ms wait.
    if (!end && batchCount_ < notifyBatch && now() - lastStep_ <= notifyEveryMs)
        return;
    batchCount_ = 0;
    lastStep_ = now();
    version_->raise();
}

void ModuleFileCache::reset() {
    // The new generation makes running workers stop at their next check and makes their
    // workerEnded a no-op.
    ++generation_;
    pendingOrder_.clear();
    pending_.clear();
    inFlight_.clear();
    failedAt_.clear();
    invalid_.clear();
    jsonMemo_.clear();
    running_ = false;
    activeWorkers_ = 0;
    done_ = 0;
    total_ = 0;
    batchCount_ = 0;
    lastStep_ = 0;
    progress_->set(std::nullopt);
}

QNetworkAccessManager* ModuleFileCache::client() {
    if (!client_) {
        // A client of its own: no base address, no session token, no extra headers.
        client_ = new QNetworkAccessManager();
        // This policy refuses redirects from https to http.
        client_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return client_;
}

QCoro::Task<bool> ModuleFileCache::download(QString path, QString address) {
    const std::optional<QUrl> url = module_files::fileUrl(address);
    if (!url || !insideCache(root(), path))
        co_return false;
    // The module folder is created on demand.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        co_return false;

    // Written beside the target and renamed over it only when complete.
    QSaveFile out(path);
    // QSaveFile writes to a temporary file; cancelWriting discards it and commit replaces the
    // target.
    if (!out.open(QIODevice::WriteOnly))
        co_return false;

    QNetworkRequest request(*url);
    // Disallows HTTP/2 for this request, so it goes over HTTP/1.x.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply* reply = client()->get(request);

    bool failed = false;
    qint64 received = 0;
    // The watchdog is an idle timer, not a total limit: 12 s until the first sign of life, then
    // each sent, header or progress signal restarts 30 s.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Aborted from the event loop, never inside one of the reply's own signals.
    auto stop = [&failed, reply] {
        failed = true;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    QObject::connect(&watchdog, &QTimer::timeout, reply, stop);
    auto pump = [&] {
        if (failed)
            return;
        // Chunks stream straight to the file as they arrive; after stop, further data is ignored.
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        received += chunk.size();
        // A body past 67108864 bytes or a short disk write aborts the download.
        if (received > maxFileBytes || out.write(chunk) != chunk.size())
            stop();
    };
    auto moved = [&] { watchdog.start(receiveTimeoutMs); };
    QObject::connect(reply, &QNetworkReply::requestSent, &watchdog, moved);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &watchdog, moved);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &watchdog, moved);
    QObject::connect(reply, &QNetworkReply::readyRead, &watchdog, pump);
    watchdog.start(connectTimeoutMs);

    // A reply that has already finished will not emit finished again, so it is not awaited.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    watchdog.stop();
    // The final pump reads bytes that arrived after the last readyRead.
    pump();
    // Disconnecting keeps later reply signals from reaching lambdas that capture this frame's
    // locals.
    QObject::disconnect(reply, nullptr, &watchdog, nullptr);

    // A connection that closed before the announced body had arrived is a failure, even when the
    // HTTP stack reports the short body as complete.
    bool truncated = false;
    const QByteArray announced = reply->rawHeader("Content-Length");
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    // The length is compared only for identity encoding, since with compression the header counts
    // encoded bytes while received counts decoded ones.
    if (!announced.isEmpty() && (encoding.isEmpty() || encoding == "identity")) {
        bool known = false;
        const qint64 expected = announced.trimmed().toLongLong(&known);
        // Example: Content-Length 5000 with 4200 bytes received is truncated. An unparseable
        // header never counts as truncated.
        truncated = known && received < expected;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Only a 2xx status succeeds, so an unfollowed redirect also fails.
    const bool ok = !failed && !truncated && reply->error() == QNetworkReply::NoError && status.isValid() &&
                    status.toInt() >= 200 && status.toInt() <= 299;
    reply->deleteLater();
    if (!ok) {
        out.cancelWriting();
        co_return false;
    }
    // A failed commit leaves the target unchanged and counts as a failed download.
    co_return out.commit();
}
