#pragma once

#include "geometry/imposition.h"
#include "order/attached_module.h"
#include "order/sheet_division.h"
#include "order/summary_model.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

// What the calculation form hands the wizard whenever it schedules a price.
struct CalcInputs {
    double width = 0;  // mm; 0 when the input is not a positive number
    double height = 0; // mm
    std::optional<double> depth;
    std::optional<qint64> materialId;
    qint64 quantity = 0;
};

// One extra cost row: the name and the amount as typed (blanks and commas already removed).
struct ExtraRow {
    QString name;
    QString amount;
};

// The amount of an extra cost: blanks and commas dropped (a comma is always a group separator),
// read as a decimal number; none when it does not parse.
std::optional<double> extraAmount(const QString& text);
// The amount text with every whitespace character and every comma removed.
QString cleanAmount(const QString& text);
// The extra-charge dialog may save: a name (or the profit, or a chosen finishing) and an amount > 0.
bool extraDialogValid(bool isProfit, bool isFin, const std::optional<QString>& finCode, const QString& title,
                      const QString& amount);

// The dieline size of a module net: "… {w} × {h} cm ({wm}×{hm} mm) · {a} cm²".
QString moduleNetText(double widthMm, double heightMm);

// The state and rules of the calculation form (the second step of the order wizard): its inputs,
// the price catalogue, the module prefill, the sheet division and layout with background nesting,
// the live price, the extras and the calculation draft. The widgets of the form read it and write
// the manager's edits into it; `changed` tells them to refresh.
class NewOrderViewState : public QObject {
    Q_OBJECT
public:
    // The text inputs of the form.
    enum class Field { name, width, height, qty, braq, depth, gap, cutWidth, cutHeight, profitPct };

    explicit NewOrderViewState(QObject* parent = nullptr);
    ~NewOrderViewState() override;

    // Called by the wizard on every price scheduling; `onDetach` by the reset.
    void setOnInputs(std::function<void(const CalcInputs&)> onInputs) { onInputs_ = std::move(onInputs); }
    void setOnDetach(std::function<void()> onDetach) { onDetach_ = std::move(onDetach); }

    // Starts the catalogue load, the module prefill and the automatic optimisation.
    void start(std::optional<AttachedModule> attached);
    // The wizard hands the form its (possibly changed) module.
    void setAttached(std::optional<AttachedModule> attached);
    const std::optional<AttachedModule>& attached() const { return attached_; }

    // The page shows the form (not the loading or failure state); while it does, every change is
    // followed by the layout pass (nesting, a held-back price, the per-sheet price sync).
    bool pageShown() const { return !catalogLoading_ && !catalogError_; }

    // --- texts ---
    QString text(Field field) const { return texts_.value(field); }
    // The manager's edit of an input, with its reaction (a price request for the priced inputs).
    void edit(Field field, const QString& text);

    // --- catalogue ---
    bool catalogLoading() const { return catalogLoading_; }
    const std::optional<QString>& catalogError() const { return catalogError_; }
    const QList<QJsonObject>& productTypes() const { return productTypes_; }
    const QList<QJsonObject>& materials() const { return materials_; }
    const QList<QJsonObject>& materialCategories() const { return materialCategories_; }
    const QList<QJsonObject>& finishings() const { return finishings_; }
    const QJsonObject& byFormatPrices() const { return byFormatPrices_; }
    std::optional<qint64> productTypeId() const { return productTypeId_; }
    // Applies a catalogue answer (the body of "/v1/catalog").
    void applyCatalog(const QJsonObject& catalog);

    // --- material ---
    std::optional<qint64> materialId() const { return materialId_; }
    std::optional<qint64> categoryId() const { return categoryId_; }
    void chooseCategory(qint64 categoryId);
    void chooseMaterial(qint64 materialId);
    std::optional<QJsonObject> selMat() const;

    // --- dimensions ---
    QStringList dimNames() const;
    Field dimField(const QString& name) const;
    double mm(Field field) const;
    qint64 whole(Field field) const;
    QJsonValue mmv(Field field) const;
    CalcInputs inputsRecord() const;

    // --- sheet division and layout ---
    int division() const { return division_; }
    int gridIndex() const { return gridIndex_; }
    bool manualCut() const { return manualCut_; }
    void setDivision(int division);
    void setGridIndex(int index);
    void setManualCut(bool manual);
    GridPreset gridPreset() const;
    int divPieces() const;
    std::optional<QSizeF> subSheetSize() const;
    double gapMm() const;
    std::optional<NestShape> netShape() const;
    std::optional<SheetLayout> plainLayout() const;
    std::optional<QString> nestKeyNow() const;
    void ensureNest();
    bool nestBusy() const;
    bool layoutPending() const;
    std::optional<SheetLayout> optimizedLayout() const;
    std::optional<SheetLayout> layoutNow() const;
    std::optional<int> layoutPerSheet() const;
    void syncLayoutPrice();
    bool optimize() const { return optimize_; }
    void setOptimize(bool on);
    void autoOptimize();
    int layoutTick() const { return layoutTick_; }
    const std::optional<NestResult>& nestResult() const { return nestResult_; }
    const std::optional<QString>& nestRunningKey() const { return nestRunningKey_; }
    const std::optional<QString>& nestFailedKey() const { return nestFailedKey_; }
    const std::optional<QString>& nestKey() const { return nestKey_; }

    // --- price ---
    bool priceInputsReady() const;
    void schedulePrice();
    bool resumePrice();
    bool pricingPending() const;
    bool priceLoading() const { return priceLoading_; }
    bool priceWaiting() const { return priceWaiting_; }
    const std::optional<QJsonObject>& preview() const { return preview_; }
    const std::optional<QString>& priceError() const { return priceError_; }
    QJsonObject layoutBody() const;
    QJsonArray extraItems() const;
    // The body of the price request, members in their fixed order.
    QJsonObject priceBody() const;
    std::optional<int> pricedPerSheet() const { return pricedPerSheet_; }
    // Runs a waiting debounce or layout-wait timer at once (tests drive the timers).
    void flushPriceTimers();
    static constexpr int priceDebounceMs = 400;
    static constexpr int priceWaitMs = 8000;

    // --- finishing ---
    const QStringList& selectedFinishing() const { return selectedFinishing_; }
    const QStringList& twoSidedFinishing() const { return twoSidedFinishing_; }
    const QList<QPair<QString, double>>& agreedPrices() const { return agreedPrices_; }
    void toggleFinishing(const QString& code, bool on);
    void setFinishingSides(const QString& code, bool twoSided);

    // --- extras and profit ---
    const QList<ExtraRow>& extraRows() const { return extraRows_; }
    void removeExtra(int index);
    // The (code, name) pairs of finishing options that may get an agreed price.
    QList<QPair<QString, QString>> extraFinishingOptions() const;
    // Applies the extra-charge dialog's result (name, amount, kind).
    void applyExtraResult(const QString& name, const QString& amount, const QString& kind);
    std::optional<double> profitFixed() const { return profitFixed_; }
    void setProfitPercentText(const QString& text); // the manager's percent: the fixed amount is dropped
    double extrasSum() const;
    double profitPct(double base) const;
    double profitAmt(double base) const;
    bool printBothSides() const;
    QString summaryLine(qint64 quantity, const std::optional<QString>& materialName) const;

    // The totals of the last preview with the profit applied (zeros without a preview).
    PriceTotals totals() const;
    // "Module or product · size" of the summary.
    QString summaryTitle() const;
    // The product size: L×W×H of a box module, else W×H.
    QString sizeText() const;

    // --- draft ---
    std::optional<QJsonObject> wizardDraft() const;

    // --- reset ---
    void resetPage();

    // Texts of the layout views.
    static QString cm(double mm);
    static QString sheetWithCm(double w, double h);
    static QString cmMm(double w, double h);
    // Money in whole so'm with comma groups ("1,234,567 UZS").
    static QString money(double amount);
    static QString groupedNumber(double value);

Q_SIGNALS:
    void changed();
    void layoutTickChanged(int tick);

private:
    void notify();
    void raiseLayoutTick();
    void requestFrame();
    void runFrame();
    void setTextQuiet(Field field, const QString& text);
    QCoro::Task<> loadCatalog();
    QCoro::Task<> runNest(QString key, NestShape shape, double sheetW, double sheetH, double gap);
    QCoro::Task<> fetchPrice(bool force);
    void startFetch(bool force);
    void prefillFromModule(bool now);
    void notifyInputs();
    NestShape nestShapeFor(const SheetLayout& plain) const;

    std::function<void(const CalcInputs&)> onInputs_;
    std::function<void()> onDetach_;
    std::optional<AttachedModule> attached_;
    int netId_ = 0;

    QMap<Field, QString> texts_;
    bool catalogLoading_ = true;
    std::optional<QString> catalogError_;
    QList<QJsonObject> productTypes_;
    QList<QJsonObject> materials_;
    QList<QJsonObject> finishings_;
    QList<QJsonObject> materialCategories_;
    QJsonObject byFormatPrices_;
    std::optional<qint64> productTypeId_;
    std::optional<qint64> materialId_;
    std::optional<qint64> categoryId_;
    int division_ = 0;
    bool manualCut_ = false;
    int gridIndex_ = 0;
    std::optional<double> profitFixed_;
    QList<QPair<QString, double>> agreedPrices_;
    QStringList selectedFinishing_;
    QList<ExtraRow> extraRows_;
    QStringList twoSidedFinishing_;

    QTimer* priceTimer_ = nullptr;
    QTimer* priceWaitTimer_ = nullptr;
    bool priceLoading_ = false;
    std::optional<QJsonObject> preview_;
    std::optional<QString> priceError_;
    bool priceWaiting_ = false;
    int priceSeq_ = 0;

    bool optimize_ = false;
    bool optimizeTouched_ = false;
    std::optional<NestResult> nestResult_;
    std::optional<QString> nestKey_;
    std::optional<QString> nestRunningKey_;
    std::optional<QString> nestFailedKey_;
    std::optional<int> pricedPerSheet_;
    std::optional<QString> prefillKey_;
    int layoutTick_ = 0;

    // The work that runs once the current change has been shown (one zero-delay timer).
    QTimer* frameTimer_ = nullptr;
    QList<QPair<Field, QString>> pendingPrefill_;
    bool pendingPrefillPrice_ = false;
    bool pendingLayoutPass_ = false;
};
