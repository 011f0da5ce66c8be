#pragma once

// The on-disk cache of module files (first-part preview pictures and fold specifications) under the
// application-support folder "server_modules", one folder per module, and the download workers that
// fill it. Everything runs on the UI event loop: the workers are coroutines that interleave at
// their waits, never threads.
//
// Names on disk are built only from safe pieces: a module id or part index becomes part of a
// name only when it consists of ASCII letters, digits, "-" and "_"; anything else is replaced by a
// fixed-length hash. Every path is checked to stay inside the cache folder, and a file address is
// fetched only when it is https, http to a loopback host, or relative to the server base address.
// Files are fetched with a client of their own that never carries the session token.

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QNetworkAccessManager;

struct FilesProgress {
    int done = 0;
    int total = 0;
    friend bool operator==(const FilesProgress&, const FilesProgress&) = default;
};

// A counter that rises when a batch of module files has arrived. Readers only compare it.
class ModuleFilesVersion : public QObject {
    Q_OBJECT
public:
    int value() const { return value_; }

Q_SIGNALS:
    void changed(int value);

private:
    friend class ModuleFileCache;
    void raise();
    int value_ = 0;
};

// The (done, total) figures of the running downloads; none while no download runs.
class ModuleFilesProgress : public QObject {
    Q_OBJECT
public:
    const std::optional<FilesProgress>& value() const { return value_; }

Q_SIGNALS:
    void changed();

private:
    friend class ModuleFileCache;
    void set(const std::optional<FilesProgress>& value);
    std::optional<FilesProgress> value_;
};

namespace module_files {

// A stable 32-bit FNV-1a hash of the UTF-8 text, in lower-case hexadecimal without leading zeros.
QString fnv1a32Hex(const QString& text);

// The file stamp of a module: the hash of its "updated_at" text (empty when missing).
QString fileStamp(const QJsonValue& updatedAt);

// `raw` when it is 1..64 ASCII letters, digits, "-" or "_" and no reserved device name;
// otherwise "~" followed by the first 32 hexadecimal digits of its SHA-256 (a name no safe
// text can take).
QString safeName(const QString& raw);

// The name piece of a part: its "index" as text (safe form), or "p" and its 1-based position
// in the part list when it has no index.
QString partKey(const QJsonValue& index, int position);

QString previewBaseName(const QString& partKey, const QString& stamp);
QString foldBaseName(const QString& partKey, const QString& stamp, const QJsonValue& foldHash);

// "png", "jpg", "jpeg" or "webp" from the address (case-sensitive), "png" when none matches.
QString previewExtension(const QString& address);

// The address to fetch a module file from: an https address, an http address of a loopback host,
// or a relative address joined to the server base address. None for anything else.
std::optional<QUrl> fileUrl(const QString& address);

} // namespace module_files

// The process-wide cache state and download workers.
class ModuleFileCache {
public:
    static ModuleFileCache& instance();

    // Monotonic milliseconds. Tests drive it; an empty function restores the steady clock.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);
    qint64 now() const;

    static constexpr int workerCount = 6;
    static constexpr qint64 retryAfterMs = 120'000;
    static constexpr qint64 notifyEveryMs = 4'000;
    static constexpr int notifyBatch = 40;
    static constexpr qint64 maxFileBytes = 64LL * 1024 * 1024;
    static constexpr int connectTimeoutMs = 12'000;
    static constexpr int receiveTimeoutMs = 30'000;

    ModuleFilesVersion& version() { return *version_; }
    ModuleFilesProgress& progress() { return *progress_; }

    // The cache folder, and the folder of one module (its "id" in safe form).
    static QString root();
    static QString moduleFolder(const QString& root, const QJsonValue& id);
    // True when the path lies inside the cache folder (after resolving "." and "..").
    static bool insideCache(const QString& root, const QString& path);

    // The preview file's path when it exists and is not empty; otherwise queues it and answers none.
    std::optional<QString> cachedPreview(const QString& moduleFolder, const QString& baseName,
                                         const QString& address);

    struct CachedFold {
        QJsonObject json;
        QString path;
    };
    // The cached fold specification when the file holds a valid one. A missing file is queued; a
    // broken one is deleted and never queued again in this process.
    std::optional<CachedFold> cachedFold(const QString& moduleFolder, const QString& baseName,
                                         const QString& address);

    // Queues one download unless it is queued, in flight, known invalid, failed less than 120 s
    // ago, outside the cache or from an address that may not be fetched. True when queued.
    bool enqueue(const QString& path, const QString& address);

    // Starts the workers when something is queued (topping them up to six while a drain runs).
    void drain();

    bool running() const { return running_; }
    int pendingCount() const { return int(pendingOrder_.size()); }
    bool isInvalid(const QString& path) const { return invalid_.contains(path); }

    // Forgets the process state, as at a new start of the program (the files on disk stay).
    // Running workers finish without touching the new state.
    void reset();

private:
    ModuleFileCache();
    QNetworkAccessManager* client();
    QCoro::Task<> worker(quint64 generation);
    QCoro::Task<bool> download(QString path, QString address);
    void publish(bool end = false);
    void workerEnded(quint64 generation);
    void finishDrain();

    Clock clock_;
    ModuleFilesVersion* version_;
    ModuleFilesProgress* progress_;
    QNetworkAccessManager* client_ = nullptr;

    QList<QString> pendingOrder_;
    QHash<QString, QString> pending_;
    QSet<QString> inFlight_;
    QHash<QString, qint64> failedAt_;
    QSet<QString> invalid_;
    QHash<QString, QJsonObject> jsonMemo_;

    quint64 generation_ = 0;
    bool running_ = false;
    int activeWorkers_ = 0;
    int done_ = 0;
    int total_ = 0;
    int batchCount_ = 0;
    qint64 lastStep_ = 0;
};
