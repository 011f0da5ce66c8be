#pragma once

#include "catalog/server_module_library.h"
#include "measurement/measurement_records.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ThinProgress;

namespace measurement {
class MeasurementApi;
}

// The module catalogue view: pages of server modules (24 to a page) with search, category chips,
// a card grid, a pager and a detail pane from which a module is opened in the measurement
// workspace or selected for a new order. Without a connection it pages the offline copy in memory.
class ModuleCatalogScreen : public QWidget {
    Q_OBJECT
public:
    // Receives the module record map shown in the detail pane.
    using ModuleAction = std::function<void(const QJsonObject&)>;

    static constexpr int pageSize = 24;
    static constexpr std::chrono::milliseconds searchDelay{350};

    ModuleCatalogScreen(ModuleAction onOpenInSinash, ModuleAction onSelectForOrder,
                        QWidget* parent = nullptr);
    ~ModuleCatalogScreen() override;

    const ModuleAction& onOpenInSinash() const { return onOpenInSinash_; }
    const ModuleAction& onSelectForOrder() const { return onSelectForOrder_; }

    // A full load (silent: the last page rebuilt without a request). One load runs at a time; a
    // full request during a load wins over a silent one and runs after it.
    QCoro::Task<> load(bool silent = false);
    void onSearch(const QString& text);
    void setCategory(const QString& id);
    void goPage(int page);
    // Makes the module the selection and fetches its published revision.
    QCoro::Task<> select(const QJsonObject& module);
    void clearSelection();

    // State, read by tests.
    bool paged() const { return paged_; }
    int page() const { return page_; }
    int pageCount() const;
    int shownTotal() const;
    QList<QJsonObject> pageItems() const;
    QList<QJsonObject> filteredLocal() const;
    const QList<QJsonObject>& modules() const { return modules_; }
    const QString& category() const { return category_; }
    const QString& searchText() const { return search_; }
    bool loading() const { return loading_; }
    const std::optional<QString>& error() const { return error_; }
    const std::optional<QDateTime>& staleTime() const { return staleTime_; }
    const std::optional<QJsonObject>& selected() const { return selected_; }
    const std::optional<measurement::ModuleRevision>& revision() const { return revision_; }
    bool revisionLoading() const { return revisionLoading_; }
    const std::optional<QString>& revisionError() const { return revisionError_; }
    QTimer* searchTimer() { return &searchTimer_; }
    // Columns of the grid at the current width.
    int gridColumns() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply(const ServerModuleCatalog& catalog);
    void fallback(const QString& message);
    void refresh();
    void refreshGrid();
    void refreshDetail();
    QWidget* buildHeader();
    QWidget* buildDetail();
    int gridWidth() const;
    int categoryCount(const QString& id) const;

    ModuleAction onOpenInSinash_;
    ModuleAction onSelectForOrder_;
    std::shared_ptr<measurement::MeasurementApi> api_;
    QList<QJsonObject> modules_;
    QList<QJsonObject> categories_;
    QString category_;
    QString search_;
    bool loading_ = false;
    std::optional<QString> error_;
    std::optional<QDateTime> staleTime_;
    std::optional<QJsonObject> selected_;
    int selection_ = 0; // raised whenever the selected record is replaced
    std::optional<measurement::ModuleRevision> revision_;
    bool revisionLoading_ = false;
    std::optional<QString> revisionError_;
    bool busy_ = false;
    bool pendingFull_ = false;
    bool pendingSilent_ = false;
    int page_ = 1;
    int pageCount_ = 1;
    qint64 total_ = 0;
    qint64 totalAll_ = 0;
    bool paged_ = false;
    QMap<QString, qint64> categoryCounts_;
    QTimer searchTimer_;
    int lastColumns_ = 0;

    QWidget* gridPart_ = nullptr;
    QWidget* detailPart_ = nullptr;
    QVBoxLayout* detailLayout_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QWidget* chipsHost_ = nullptr;
    ThinProgress* progress_ = nullptr;
    QWidget* bannerHost_ = nullptr;
    QScrollArea* gridScroll_ = nullptr;
    QWidget* pagerHost_ = nullptr;
    QPushButton* backButton_ = nullptr;
};
