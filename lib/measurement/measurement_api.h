#pragma once

#include "core/ordered_json.h"
#include "measurement/measurement_records.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

class Api;

namespace measurement {

// The materials and material categories of the price catalogue.
struct MaterialsCatalog {
    QList<QJsonObject> materials;
    QList<QJsonObject> materialCategories;
};

// The server's material-measurement resources. Every operation raises ApiException on failure.
class MeasurementApi {
public:
    virtual ~MeasurementApi() = default;
    // Measures without storing anything.
    virtual QCoro::Task<MeasurementResult> preview(OrderedJson body) = 0;
    // Measures and stores the measurement as a snapshot.
    virtual QCoro::Task<MeasurementResult> save(OrderedJson body) = 0;
    // One published revision of a packaging module.
    virtual QCoro::Task<ModuleRevision> revision(qint64 moduleId, qint64 revisionId) = 0;
    // The materials of the price catalogue; a malformed answer gives empty lists.
    virtual QCoro::Task<MaterialsCatalog> materials() = 0;
};

// The measurement client over the REST client. Holds no state besides it, so it may be shared.
class HttpMeasurementApi : public MeasurementApi {
public:
    explicit HttpMeasurementApi(Api& api);

    QCoro::Task<MeasurementResult> preview(OrderedJson body) override;
    QCoro::Task<MeasurementResult> save(OrderedJson body) override;
    QCoro::Task<ModuleRevision> revision(qint64 moduleId, qint64 revisionId) override;
    QCoro::Task<MaterialsCatalog> materials() override;

    // "mm-" + the 32-bit FNV-1a hash (over UTF-16 code units) of the body's compact text in
    // lowercase hexadecimal + "-" + the text's length in UTF-16 code units. Equal bodies, keys in
    // the same order, give equal keys, so the server stores a repeated save only once.
    static QString idempotencyKey(const OrderedJson& body);
    static QString idempotencyKey(const QString& bodyText);

    // The fixed texts of malformed answers.
    static const QString badResultMessage;
    static const QString badRevisionMessage;

private:
    Api& api_;
};

} // namespace measurement
