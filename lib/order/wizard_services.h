#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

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
    virtual void useModule(const QJsonObject& module, std::optional<qint64> quantityOverride) = 0;
    virtual void loadMaterials() = 0;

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

Q_SIGNALS:
    void changed();
};
