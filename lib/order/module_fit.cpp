/*
 * Reads the server's fitted-dieline answer into ModuleFit and runs a controller that fetches fits
 * keyed by module, revision stamp and dimensions. request builds the key, serves a cached fit at
 * once, and otherwise loads now or after the single-shot debounce. Each load coroutine records a
 * sequence number. Every successful fit is cached, but it becomes the shown fit or error only if
 * no later load or clear has started and its key is still the wanted one.
 */
#include "order/module_fit.h"

#include "core/api.h"
#include "core/json_read.h"
#include "order/dims.h"

#include <QJsonArray>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {

// Missing and null members both count as absent, so the strict readers return an empty value for
// them instead of failing.
bool present(const QJsonValue& v) {
    return !v.isUndefined() && !v.isNull();
}

QJsonArray strictList(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!present(v))
        return {};
    // Only a present member of the wrong kind fails, and it aborts the whole fromJson call with
    // FitFormatError.
    if (!v.isArray())
        throw FitFormatError(std::string("fitted dieline: \"") + key + "\" is not a list");
    return v.toArray();
}

QJsonObject strictMap(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!present(v))
        return {};
    if (!v.isObject())
        throw FitFormatError(std::string("fitted dieline: \"") + key + "\" is not a map");
    return v.toObject();
}

QList<FitPolyline> lines(const QJsonValue& v) {
    QList<FitPolyline> out;
    if (!v.isArray())
        return out;
    for (const QJsonValue& lineValue : v.toArray()) {
        const QJsonArray line = lineValue.toArray();
        // Non-array lines and lines with fewer than two points are skipped. A malformed point
        // inside a kept line becomes (0,0), so the line keeps its point count.
        if (!lineValue.isArray() || line.size() < 2)
            continue;
        FitPolyline poly;
        for (const QJsonValue& p : line) {
            const QJsonArray xy = p.toArray();
            poly.append(p.isArray() && xy.size() >= 2 ? QPointF(toDouble(xy[0]), toDouble(xy[1]))
                                                      : QPointF());
        }
        out.append(poly);
    }
    return out;
}

QMap<QString, double> numberMap(const QJsonValue& v) {
    QMap<QString, double> out;
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.value().isDouble())
            out.insert(it.key(), it.value().toDouble());
    return out;
}

std::optional<double> numberOf(const QJsonValue& v) {
    return v.isDouble() ? std::optional(v.toDouble()) : std::nullopt;
}

FitPart readPart(const QJsonObject& p) {
    FitPart part;
    // bbox, panels and dimensions are strict and throw on a wrong kind, while the four line lists
    // are lenient and fall back to empty.
    const QJsonObject bbox = strictMap(p, "bbox");
    part.width = toDouble(bbox.value(QStringLiteral("w")));
    part.height = toDouble(bbox.value(QStringLiteral("h")));
    part.cut = lines(p.value(QStringLiteral("cut")));
    part.crease = lines(p.value(QStringLiteral("crease")));
    part.perf = lines(p.value(QStringLiteral("perf")));
    part.glue = lines(p.value(QStringLiteral("glue")));
    for (const QJsonValue& panelValue : strictList(p, "panels")) {
        if (!panelValue.isObject())
            continue;
        const QJsonObject o = panelValue.toObject();
        FitPanel panel;
        panel.label = toStr(o.value(QStringLiteral("label"))).value_or(QString());
        if (const QJsonValue raw = o.value(QStringLiteral("label")); raw.isString())
            panel.label = raw.toString();
        const QJsonArray c = o.value(QStringLiteral("center")).toArray();
        if (o.value(QStringLiteral("center")).isArray() && c.size() >= 2)
            panel.center = QPointF(toDouble(c[0]), toDouble(c[1]));
        const QJsonValue step = o.value(QStringLiteral("step"));
        // A step that is present but not a number throws; otherwise it is truncated toward zero,
        // so 2.9 gives 2 and -1.5 gives -1.
        if (present(step)) {
            if (!step.isDouble())
                throw FitFormatError("fitted dieline: \"step\" is not a number");
            panel.step = static_cast<int>(std::trunc(step.toDouble()));
        }
        part.panels.append(panel);
    }
    const QJsonObject dims = strictMap(p, "dimensions");
    for (const QJsonValue& x : strictList(dims, "x"))
        part.xStops.append(toDouble(x));
    for (const QJsonValue& y : strictList(dims, "y"))
        part.yStops.append(toDouble(y));
    return part;
}

} // namespace

bool ModuleFit::fellBackToNominal() const {
    // Only a nominal size source counts. A requested dimension missing from nominalMm is compared
    // with itself and never counts, while a gap above 0.0005 mm does, for example 100 asked
    // against nominal 90.
    if (sizeSource != QLatin1String("nominal"))
        return false;
    for (auto it = requestedMm.cbegin(); it != requestedMm.cend(); ++it)
        if (std::abs(it.value() - nominalMm.value(it.key(), it.value())) > 0.0005)
            return true;
    return false;
}

ModuleFit ModuleFit::fromJson(const QJsonObject& json) {
    ModuleFit fit;
    const QJsonValue dieline = json.value(QStringLiteral("dieline"));
    // Without a dieline object the fit keeps no parts and default values, but the requested and
    // nominal sizes are still read below.
    if (dieline.isObject()) {
        const QJsonObject d = dieline.toObject();
        for (const QJsonValue& p : strictList(d, "parts"))
            if (p.isObject())
                fit.parts.append(readPart(p.toObject()));
        const QJsonObject flat = strictMap(d, "flat_mm");
        fit.flatWidth = toDouble(flat.value(QStringLiteral("w")));
        fit.flatHeight = toDouble(flat.value(QStringLiteral("h")));
        const QJsonObject assembled = strictMap(d, "assembled");
        fit.assembled = {numberOf(assembled.value(QStringLiteral("l"))),
                         numberOf(assembled.value(QStringLiteral("w"))),
                         numberOf(assembled.value(QStringLiteral("h")))};
        fit.estimated = d.value(QStringLiteral("accuracy")).toString() == QLatin1String("estimated");
        const QJsonValue source = d.value(QStringLiteral("size_source"));
        // An absent or null size_source keeps "nominal"; a value that is not a string goes through
        // toStr, with "null" as the fallback.
        if (present(source))
            fit.sizeSource =
                source.isString() ? source.toString() : toStr(source).value_or(QStringLiteral("null"));
        for (const QJsonValue& w : strictList(d, "warnings"))
            if (w.isString() && !w.toString().trimmed().isEmpty())
                fit.warnings.append(w.toString());
        const QJsonValue metrics = d.value(QStringLiteral("metrics"));
        if (metrics.isObject())
            fit.netArea = numberOf(metrics.toObject().value(QStringLiteral("net_area_m2")));
    }
    fit.requestedMm = numberMap(json.value(QStringLiteral("requested_mm")));
    fit.nominalMm = numberMap(json.value(QStringLiteral("nominal_mm")));
    const QJsonValue spec = json.value(QStringLiteral("fold_spec"));
    if (spec.isObject())
        fit.foldSpecification = spec.toObject();
    return fit;
}

// ---------------------------------------------------------------------------------------------

ModuleFitController::ModuleFitController(Fetch fetch, QObject* parent)
    : QObject(parent), fetch_(fetch ? std::move(fetch) : Fetch(&ModuleFitController::fetchFromServer)) {
    // Because request stops and restarts this single-shot timer, only the latest pending load
    // runs, 350 ms after the last change.
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(debounceMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (auto run = std::exchange(pending_, {}))
            run();
    });
}

ModuleFitController::~ModuleFitController() = default;

// Example: module 7, stamp "r3" and {depth: 40, width: 90.5} give "7@r3|depth=4000,width=9050".
// Sizes are whole hundredths of a millimetre, so 90 and 90.001 share a key while 90.01 does not.
QString ModuleFitController::keyOf(qint64 moduleId, const QJsonValue& stamp,
                                   const QMap<QString, double>& dims) {
    QStringList parts;
    for (auto it = dims.cbegin(); it != dims.cend(); ++it) // QMap: ascending names
        parts.append(it.key() + QLatin1Char('=') +
                     QString::number(static_cast<qint64>(roundHalfAway(it.value() * 100, 0))));
    const QString stampText = stamp.isString() ? stamp.toString() : toStr(stamp).value_or(QString());
    return QString::number(moduleId) + QLatin1Char('@') + stampText + QLatin1Char('|') +
           parts.join(QLatin1Char(','));
}

void ModuleFitController::request(qint64 moduleId, const QJsonValue& stamp, const QMap<QString, double>& dims,
                                  bool immediate) {
    const QString key = keyOf(moduleId, stamp, dims);
    // Asking again for the wanted key does nothing, even while its load is pending or after it
    // failed; retry clears wantedKey_ to get past this.
    if (wantedKey_ == key)
        return;
    wantedKey_ = key;
    error_.reset();
    // Any waiting debounced load is dropped, so only the newest wish can start a fetch.
    timer_->stop();
    pending_ = {};
    if (auto cached = cache_.constFind(key); cached != cache_.cend()) {
        fit_ = *cached;
        fitKey_ = key;
        loadingKey_.reset();
        Q_EMIT changed();
        return;
    }
    // Emitted before fetching so that views see loading: the wanted key is set, no fit matches it
    // and there is no error.
    Q_EMIT changed();
    if (immediate) {
        startLoad(moduleId, key, dims);
    } else {
        pending_ = [this, moduleId, key, dims] { startLoad(moduleId, key, dims); };
        timer_->start();
    }
}

void ModuleFitController::retry(qint64 moduleId, const QJsonValue& stamp, const QMap<QString, double>& dims) {
    wantedKey_.reset();
    request(moduleId, stamp, dims, true);
}

void ModuleFitController::clear() {
    timer_->stop();
    pending_ = {};
    wantedKey_.reset();
    loadingKey_.reset();
    fit_.reset();
    fitKey_.reset();
    error_.reset();
    // Bumping seq_ makes every load already in flight finish without touching the shown state,
    // although its fit is still cached.
    ++seq_;
    Q_EMIT changed();
}

void ModuleFitController::flush() {
    if (timer_->isActive()) {
        timer_->stop();
        if (auto run = std::exchange(pending_, {}))
            run();
    }
}

void ModuleFitController::startLoad(qint64 moduleId, QString key, QMap<QString, double> dims) {
    // The task is started and not awaited, so anything load throws is swallowed here.
    [](QPointer<ModuleFitController> self, qint64 id, QString k, QMap<QString, double> d) -> QCoro::Task<> {
        try {
            co_await self->load(id, std::move(k), std::move(d));
        } catch (...) {
        }
    }(this, moduleId, std::move(key), std::move(dims));
}

QCoro::Task<> ModuleFitController::load(qint64 moduleId, QString key, QMap<QString, double> dims) {
    // A load already running for this key is not started twice; the running one delivers the
    // result.
    if (loadingKey_ == key)
        co_return;
    loadingKey_ = key;
    // clear and every later load increment seq_, which marks this result as stale when it arrives.
    const int seq = ++seq_;
    QPointer<ModuleFitController> self(this);
    std::optional<ModuleFit> fit;
    QString failure;
    try {
        const QJsonValue answer = co_await fetch_(moduleId, dims);
        if (!answer.isObject())
            throw FitFormatError("fitted dieline: the answer is not a map");
        fit = ModuleFit::fromJson(answer.toObject());
    } catch (const ApiException& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The controller can be destroyed during the await; in that case the result is dropped.
    if (!self)
        co_return; // ended: neither cached nor announced
    if (fit) {
        // A fit is cached even when stale, so returning to these dimensions is served from the
        // cache without a fetch.
        cache_.insert(key, *fit);
        if (seq == seq_ && wantedKey_ == key) {
            fit_ = std::move(fit);
            fitKey_ = key;
            error_.reset();
            if (loadingKey_ == key)
                loadingKey_.reset();
            Q_EMIT changed();
        } else if (loadingKey_ == key) {
            loadingKey_.reset();
        }
        co_return;
    }
    if (seq == seq_ && wantedKey_ == key) {
        // Failures are not cached. The error shows only for the current wish and makes loading()
        // false until the next request or retry.
        error_ = failure;
        if (loadingKey_ == key)
            loadingKey_.reset();
        Q_EMIT changed();
    } else if (loadingKey_ == key) {
        loadingKey_.reset();
    }
}

QCoro::Task<QJsonValue> ModuleFitController::fetchFromServer(qint64 moduleId, QMap<QString, double> dims) {
    RequestOptions options;
    // Each dimension becomes a query parameter with at most six decimals and no trailing zeros,
    // for example width=90.5 and depth=40.
    for (auto it = dims.cbegin(); it != dims.cend(); ++it)
        options.query.append({it.key(), fmtTrimmed(it.value(), 6)});
    co_return co_await Api::instance().request(
        QStringLiteral("GET"), QStringLiteral("/v1/packaging-modules/%1/dieline").arg(moduleId),
        std::move(options));
}
