#pragma once

#include "core/api_exception.h"
#include "core/ordered_json.h"
#include "measurement/measurement_records.h"
#include "measurement/text_input.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace measurement {

class MeasurementApi;

// The state of the latest measurement.
enum class MeasureStatus {
    idle,    // nothing measured yet (no module, a module just taken up, invalid inputs, no result)
    loading, // a measurement is scheduled or under way
    ready,   // the result shown belongs to the current inputs
    error,   // the last attempt failed, or the inputs are invalid while a result is held
};

// The inputs of one material role. The controller owns it; its four text inputs are children.
class RoleMaterial : public QObject {
    Q_OBJECT
public:
    explicit RoleMaterial(QString role, QObject* parent = nullptr);

    const QString role;
    std::optional<qint64> materialId; // none: manual entry
    std::optional<QString> categoryId;
    TextInput* const gsm;
    TextInput* const sheetW; // in the controller's unit
    TextInput* const sheetH;
    TextInput* const thickness; // mm
    QString grain = QStringLiteral("any");
    bool gsmManual = false;   // the grammage was typed over a chosen catalogue material
    bool sheetManual = false; // the sheet size was typed over a chosen catalogue material
};

// One material measurement, kept current: every input change measures again on the server 350 ms
// after the last change, answers that are no longer the latest are dropped. Emits changed()
// whenever its state changes; destroying it (or dispose()) ends it.
class MeasurementController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds debounceDelay{350};

    explicit MeasurementController(std::shared_ptr<MeasurementApi> api, QObject* parent = nullptr);
    ~MeasurementController() override;

    // ---- What is measured ----
    const std::optional<QJsonObject>& module() const { return module_; }
    const std::optional<ModuleRevision>& revision() const { return revision_; }
    bool simpleSheet() const { return simpleSheet_; }
    bool loadingRevision() const { return loadingRevision_; }
    // "MODULE_NOT_APPROVED", "NETWORK" or the message of the failed revision request.
    const std::optional<QString>& revisionError() const { return revisionError_; }

    // ---- Inputs ----
    const QString& unit() const { return unit_; }
    const QString& basis() const { return basis_; }
    TextInput* width() const { return width_; }
    TextInput* depth() const { return depth_; }
    TextInput* height() const { return height_; }
    TextInput* quantity() const { return quantity_; }
    const QString& mode() const { return mode_; }
    TextInput* bleed() const { return bleed_; }
    TextInput* gap() const { return gap_; }
    TextInput* marginLeft() const { return marginLeft_; }
    TextInput* marginRight() const { return marginRight_; }
    TextInput* marginTop() const { return marginTop_; }
    TextInput* marginBottom() const { return marginBottom_; }
    TextInput* setupSheets() const { return setupSheets_; }
    TextInput* allowance() const { return allowance_; }
    bool allowRotate() const { return allowRotate_; }
    // The input that holds a dimension of that name ("depth", "height", any other the width).
    TextInput* dimensionInput(const QString& name) const;

    const QList<QJsonObject>& materials() const { return materials_; }
    const QList<QJsonObject>& materialCategories() const { return materialCategories_; }
    // The roles in insertion order.
    const QList<RoleMaterial*>& roles() const { return roles_; }
    RoleMaterial* role(const QString& role) const;

    // ---- Measurement ----
    MeasureStatus status() const { return status_; }
    const std::optional<MeasurementResult>& result() const { return result_; }
    bool stale() const { return stale_; }
    bool offline() const { return offline_; }
    const std::optional<ApiException>& error() const { return error_; }
    // Field key -> a field name (own checks) or the server's first message.
    const QMap<QString, QString>& fieldErrors() const { return fieldErrors_; }
    const std::optional<OrderedJson>& lastBody() const { return lastBody_; }

    // ---- Snapshot ----
    const std::optional<qint64>& snapshotId() const { return snapshotId_; }
    const std::optional<QString>& savedInputHash() const { return savedInputHash_; }
    bool saving() const { return saving_; }
    // The held snapshot was saved from the inputs of the result on screen, which is current.
    bool snapshotCurrent() const;
    // The server estimated a fixed-size module's dieline for the entered size.
    bool resizedEstimate() const;

    // ---- Operations ----
    // Takes up a module record and measures it as soon as its published revision has loaded.
    QCoro::Task<> useModule(QJsonObject module, std::optional<qint64> quantityOverride = std::nullopt);
    // Switches to a plain rectangular sheet.
    void useSimpleSheet();
    // Measures again (the retry of the panel); a module is taken up again from its revision.
    QCoro::Task<> recalculate();
    // Marks the result stale and measures after 350 ms, or at once.
    void schedule(bool immediate = false);
    // The request body, or none when an input is invalid; rewrites fieldErrors.
    std::optional<OrderedJson> buildBody();
    // The dimensions the current module uses, in display order.
    QStringList dimensionNames() const;

    void setMaterial(const QString& role, std::optional<qint64> materialId);
    void setMaterialGrain(const QString& role, const QString& grain);
    void setMaterialCategory(const QString& role, std::optional<QString> categoryId);
    QList<QJsonObject> materialsFor(const QString& role) const;
    void markGsmManual(const QString& role);
    void markSheetManual(const QString& role);
    void setBasis(const QString& basis);
    void setUnit(const QString& unit);
    void setMode(const QString& mode);
    void setAllowRotate(bool allow);
    // Loads the catalogue materials; failures leave the lists as they were.
    QCoro::Task<> loadMaterials();

    // Stores the measurement on screen as a snapshot: the snapshot id, or none when there is no
    // current result to save, a save already runs, or the state changed while the answer was on
    // its way. Raises the request's failure.
    QCoro::Task<std::optional<qint64>> save();
    // The module, its revision, hashes, snapshot and parameters handed to a new order.
    QJsonObject handoff() const;

    // Ends the controller: no notifications afterwards; answers under way are dropped.
    void dispose();
    bool disposed() const { return disposed_; }

    // The pending debounce (for tests that drive it).
    QTimer* debounceTimer() { return &debounce_; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> run();
    void startRun();
    void resetResult();
    void ensureRoles(const QStringList& roles);
    template <typename F> void silently(F&& fill);
    void onInput();
    void notify();
    TextInput* makeInput(const QString& initial);
    void disposeRole(RoleMaterial* role);

    std::shared_ptr<MeasurementApi> api_;
    std::optional<QJsonObject> module_;
    std::optional<ModuleRevision> revision_;
    bool simpleSheet_ = false;
    bool loadingRevision_ = false;
    std::optional<QString> revisionError_;
    QString unit_ = QStringLiteral("mm");
    QString basis_ = QStringLiteral("neutral");
    TextInput* width_;
    TextInput* depth_;
    TextInput* height_;
    TextInput* quantity_;
    QString mode_ = QStringLiteral("geometric");
    TextInput* bleed_;
    TextInput* gap_;
    TextInput* marginLeft_;
    TextInput* marginRight_;
    TextInput* marginTop_;
    TextInput* marginBottom_;
    TextInput* setupSheets_;
    TextInput* allowance_;
    bool allowRotate_ = false;
    QList<QJsonObject> materials_;
    QList<QJsonObject> materialCategories_;
    QList<RoleMaterial*> roles_;
    MeasureStatus status_ = MeasureStatus::idle;
    std::optional<MeasurementResult> result_;
    bool stale_ = false;
    bool offline_ = false;
    std::optional<ApiException> error_;
    QMap<QString, QString> fieldErrors_;
    std::optional<qint64> snapshotId_;
    std::optional<QString> savedInputHash_;
    bool saving_ = false;
    QTimer debounce_;
    int runSeq_ = 0;
    int revisionSeq_ = 0;
    bool disposed_ = false;
    std::optional<OrderedJson> lastBody_;
    bool silent_ = false;
};

} // namespace measurement
