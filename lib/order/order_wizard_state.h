#pragma once

#include "order/attached_module.h"
#include "order/new_order_state.h"
#include "order/order_submission.h"
#include "update/self_updater.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QTimer;
class WizardMeasurement;
class WizardConfirmation;
class WizardReferences;

// The code and display name of the chosen module.
struct SavedModule {
    QString code;
    QString name;
    bool operator==(const SavedModule&) const = default;
};

// The state of one order wizard: its step, the module catalogue and the chosen module with its
// typed dimensions, the calculation form it owns, the moves between the steps and the mirroring of
// the calculation into the wizard's own measurement. Counts itself among the open wizards while it
// exists, so that the self-updater installs nothing meanwhile.
class OrderWizardState : public QObject {
    Q_OBJECT
public:
    enum Step { moduleStep = 0, calcStep = 1, confirmStep = 2 };

    // The services are not owned (their owner outlives this state).
    OrderWizardState(std::optional<QString> initialModuleCode, WizardMeasurement* measurement,
                     WizardConfirmation* confirmation, WizardReferences* references,
                     QObject* parent = nullptr);
    ~OrderWizardState() override;

    // Starts the catalogue loads, the 20 s reload and the listeners.
    void start();

    int step() const { return step_; }
    bool moduleSkipped() const { return moduleSkipped_; }
    bool moduleAttached() const { return moduleAttached_; }
    bool submitting() const { return submitting_; }
    bool hasOrder() const { return hasOrder_ || handoff_.order().has_value(); }
    bool attachDone() const { return handoff_.attachDone(); }
    const CatalogOrderHandoff& handoff() const { return handoff_; }
    // The last order request broke off: the order may exist on the server.
    bool orderStateUnknown() const { return orderStateUnknown_; }
    const std::optional<QJsonObject>& takenDraft() const { return takenDraft_; }
    NewOrderViewState* form() const { return form_; }
    WizardConfirmation* confirmation() const;

    // Moves between the steps. A refusal is told through `toast` and leaves the step unchanged.
    void next();
    void back();
    void skipToCalc();
    void detachModule();

    // --- catalogue ---
    void loadServerModules(bool filesOnly = false);
    // Applies a loaded catalogue (the modules and categories as the server module library gives them).
    void applyCatalog(const QList<QJsonObject>& modules, const QList<QJsonObject>& categories);
    void onCatalogFiles();
    bool catalogLoading() const { return catalogLoading_; }
    const std::optional<QString>& catalogError() const { return catalogError_; }
    const QList<QJsonObject>& modules() const { return modules_; }
    const QList<QJsonObject>& categories() const { return categories_; }
    const QString& categoryFilter() const { return categoryFilter_; }
    void setCategoryFilter(const QString& id);
    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    static constexpr int reloadIntervalMs = 20000;

    // --- catalogue language ---
    const QString& catalogLanguage() const { return catalogLanguage_; }
    void setCatalogLanguage(const QString& code);

    // --- chosen module ---
    const std::optional<QJsonObject>& chosenModule() const { return chosenModule_; }
    const std::optional<SavedModule>& chosen() const { return chosen_; }
    SavedModule savedModule(const QJsonObject& record) const;
    const QJsonObject& design() const { return design_; }
    void useSaved(const QJsonObject& record);
    // The manager picks a module in the list: not skipped any more, chosen and attached.
    void chooseModule(const QJsonObject& record);
    void attachModule();
    std::optional<AttachedModule> attached() const;

    // --- module dimensions ---
    QString dimText(const QString& name) const;
    // `byManager`: a manager's edit (marks the dimensions as edited).
    void setDimText(const QString& name, const QString& text, bool byManager = true);
    QStringList moduleDimNames() const;
    std::optional<double> moduleNominal(const QString& name) const;
    std::optional<QString> moduleDimError(const QString& name) const;
    bool moduleDimsValid() const;
    bool moduleDimsChanged() const;
    void resetModuleDims();
    void seedModuleDims();
    std::optional<double> depthMm() const;
    bool dimensionsEdited() const { return dimensionsEdited_; }

    // --- measurement mirroring ---
    void onCalcInputs(const CalcInputs& inputs);
    static QString dimTextOf(std::optional<double> value);

    // --- submission ---
    // The footer's submit action. `retryConfirmed`: the manager confirmed a new attempt after an
    // order request whose outcome is unknown.
    void submit(bool retryConfirmed = false);
    QCoro::Task<> submitTask(bool retryConfirmed);
    const QStringList& attachedFiles() const { return attachedFiles_; }
    void setAttachedFiles(const QStringList& files);
    const QString& note() const { return note_; }
    void setNote(const QString& note);
    // Sent with every order request of this wizard, so that a server that honours it creates one.
    const QString& idempotencyKey() const { return idempotencyKey_; }
    static constexpr int measurementWaitMs = 15000;
    static constexpr int uploadTimeoutMs = 180000;

    // For the submission: the order was created / a submission runs.
    void setSubmitting(bool on);
    void setHasOrder(bool on);

Q_SIGNALS:
    void changed();
    void toast(const QString& text, bool error);
    // An order was created and confirmed.
    void orderCreated();
    // The manager must confirm a new attempt (the previous order request's outcome is unknown).
    void retryConfirmationNeeded();

private:
    void rebuild();
    void setStep(int step);
    QCoro::Task<> loadCatalog(bool filesOnly);
    void onMeasChanged();
    void onDepthChanged();
    void setMeasMaterial(qint64 materialId);
    QCoro::Task<QJsonObject> createOrder();
    QCoro::Task<> attachFiles(QJsonObject order);
    QCoro::Task<QJsonObject> measurementLink(QJsonObject draft, std::optional<double> depth);
    QCoro::Task<> syncMeasurement();
    QCoro::Task<> awaitMeasurement();

    OpenWizardGuard openWizard_;
    std::optional<QString> initialModuleCode_;
    QPointer<WizardMeasurement> measurement_;
    QPointer<WizardConfirmation> confirmation_;
    QPointer<WizardReferences> references_;
    NewOrderViewState* form_ = nullptr;
    QTimer* reloadTimer_ = nullptr;

    int step_ = moduleStep;
    std::optional<QJsonObject> takenDraft_;
    bool moduleAttached_ = false;
    bool moduleSkipped_ = false;
    std::optional<QString> lastSeedKey_;
    bool dimensionsEdited_ = false;
    QString categoryFilter_;
    QString searchText_;
    QString catalogLanguage_;
    QList<QJsonObject> categories_;
    QList<QJsonObject> modules_;
    std::optional<QJsonObject> chosenModule_;
    std::optional<SavedModule> chosen_;
    std::optional<QString> catalogError_;
    QJsonObject design_;
    std::optional<QString> selectedPanel_;
    bool initialSelectionMade_ = false;
    QString widthText_;
    QString heightText_;
    QString depthText_ = QStringLiteral("60");
    QString note_;
    bool submitting_ = false;
    bool hasOrder_ = false;
    bool catalogLoading_ = false;
    bool filesReloadPending_ = false;
    QStringList attachedFiles_;
    CatalogOrderHandoff handoff_;
    QJsonObject frozenModule_;
    QJsonObject frozenDesign_;
    QStringList frozenFiles_;
    QString frozenNote_;
    int uploadedFiles_ = 0;
    bool orderStateUnknown_ = false;
    QString idempotencyKey_;
};
