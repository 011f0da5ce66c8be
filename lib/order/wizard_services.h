#pragma once

#include <QDate>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

// What the order wizard uses of its measurement controller: the module it measures, its size,
// quantity and material inputs, and the revision it loaded.
class WizardMeasurement : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The "code" of the module being measured, none without one.
    virtual std::optional<QString> moduleCode() const = 0;
    virtual bool hasRevision() const = 0;
    virtual bool hasRevisionError() const = 0;
    virtual QStringList dimensionNames() const = 0;
    // The text inputs "width", "height", "depth" and "quantity".
    virtual QString input(const QString& name) const = 0;
    virtual void setInput(const QString& name, const QString& text) = 0;
    // The material roles in their order and the material id of each.
    virtual QStringList materialRoles() const = 0;
    virtual std::optional<qint64> roleMaterial(const QString& role) const = 0;
    virtual void setMaterial(const QString& role, qint64 materialId) = 0;
    // Loads the module's published revision and measures; answers when done.
    virtual QCoro::Task<> useModule(QJsonObject module, std::optional<qint64> quantityOverride) = 0;
    virtual void loadMaterials() = 0;

    // What the order's measurement link reads.
    virtual QString mode() const { return QStringLiteral("geometric"); }
    virtual void setMode(const QString& mode) { Q_UNUSED(mode); }
    // Loading, or stale with a result and no error.
    virtual bool busy() const { return false; }
    virtual bool hasResult() const { return false; }
    virtual bool stale() const { return false; }
    virtual bool anyDoesNotFit() const { return false; }
    virtual QString validity() const { return {}; }
    virtual std::optional<qint64> resultQuantity() const { return std::nullopt; }
    virtual std::optional<qint64> revisionId() const { return std::nullopt; }
    // "parameters_mm" of the hand-off map.
    virtual QJsonObject handoffParameters() const { return {}; }
    virtual bool snapshotCurrent() const { return false; }
    virtual std::optional<qint64> snapshotId() const { return std::nullopt; }
    virtual QCoro::Task<std::optional<qint64>> save();

Q_SIGNALS:
    void changed();
};

// What the wizard uses of the confirmation step's controller.
class WizardConfirmation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isReady() const = 0;
    virtual bool confirmed() const = 0;
    // Validates and saves the customer; none when the order must not go on (messages shown).
    virtual QCoro::Task<std::optional<qint64>> commitCustomer() = 0;
    // Confirms the created order; false after showing its own message.
    virtual QCoro::Task<bool> confirmOrder(QJsonObject order) = 0;
    virtual std::optional<qint64> committedCustomerId() const = 0;
    virtual std::optional<QDate> dueDate() const = 0;
    virtual QString paymentType() const = 0;
    virtual QJsonObject rushBody() const = 0;

Q_SIGNALS:
    void changed();
};

// What the wizard uses of the order's reference images.
class WizardReferences : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // True while no saved primary reference image exists.
    virtual bool blocksNext() const = 0;
    virtual std::optional<QString> referenceDraftToken() const { return std::nullopt; }

Q_SIGNALS:
    void changed();
};
