#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>

class QTimer;

using FitPolyline = QList<QPointF>;

struct FitPanel {
    QString label;
    QPointF center;
    std::optional<int> step;
};

// One part of a fitted dieline, in millimetres in the part's own frame (y downward).
struct FitPart {
    double width = 0;
    double height = 0;
    QList<FitPolyline> cut;
    QList<FitPolyline> crease;
    QList<FitPolyline> perf;
    QList<FitPolyline> glue;
    QList<FitPanel> panels;
    QList<double> xStops;
    QList<double> yStops;
};

struct AssembledSize {
    std::optional<double> l;
    std::optional<double> w;
    std::optional<double> h;
};

// A member of a fitted dieline answer of the wrong kind.
class FitFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server's dieline of a module fitted to the typed dimensions.
struct ModuleFit {
    QList<FitPart> parts;
    double flatWidth = 0;
    double flatHeight = 0;
    bool estimated = false;
    QString sizeSource = QStringLiteral("nominal");
    QStringList warnings;
    QMap<QString, double> requestedMm;
    QMap<QString, double> nominalMm;
    AssembledSize assembled;
    std::optional<double> netArea;
    std::optional<QJsonObject> foldSpecification;

    bool hasDrawing() const { return !parts.isEmpty(); }
    bool fellBackToNominal() const;

    // Reads an answer; fails with FitFormatError when a strict member has the wrong kind.
    static ModuleFit fromJson(const QJsonObject& json);
};

// Asks the server for fitted dielines 350 ms after the last change, caches every answer by module,
// revision stamp and dimensions, and shows only the answer of the latest wish.
class ModuleFitController : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<QJsonValue>(qint64 moduleId, QMap<QString, double> dims)>;

    // Without a fetch the server's dieline resource is asked.
    explicit ModuleFitController(Fetch fetch = {}, QObject* parent = nullptr);
    ~ModuleFitController() override;

    static constexpr int debounceMs = 350;

    void request(qint64 moduleId, const QJsonValue& stamp, const QMap<QString, double>& dims,
                 bool immediate = false);
    void retry(qint64 moduleId, const QJsonValue& stamp, const QMap<QString, double>& dims);
    void clear();
    static QString keyOf(qint64 moduleId, const QJsonValue& stamp, const QMap<QString, double>& dims);

    const std::optional<ModuleFit>& fit() const { return fit_; }
    const std::optional<QString>& fitKey() const { return fitKey_; }
    const std::optional<QString>& error() const { return error_; }
    bool current() const { return wantedKey_ && wantedKey_ == fitKey_; }
    bool loading() const { return wantedKey_ && !current() && !error_; }
    bool cached(const QString& key) const { return cache_.contains(key); }
    // Runs a waiting debounce at once (tests drive the timer).
    void flush();

    // The server's dieline resource.
    static QCoro::Task<QJsonValue> fetchFromServer(qint64 moduleId, QMap<QString, double> dims);

Q_SIGNALS:
    void changed();

private:
    void startLoad(qint64 moduleId, QString key, QMap<QString, double> dims);
    QCoro::Task<> load(qint64 moduleId, QString key, QMap<QString, double> dims);

    Fetch fetch_;
    QMap<QString, ModuleFit> cache_;
    QTimer* timer_ = nullptr;
    std::function<void()> pending_;
    std::optional<QString> wantedKey_;
    std::optional<QString> loadingKey_;
    int seq_ = 0;
    std::optional<ModuleFit> fit_;
    std::optional<QString> fitKey_;
    std::optional<QString> error_;
};
