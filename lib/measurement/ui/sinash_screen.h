#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ThinProgress;

namespace measurement {
class MeasurementController;
class MeasurementPanel;
} // namespace measurement

// The measurement workspace: the module library on the left (a tab of its own when narrow) and
// the measurement panel on the right. When the server cannot be reached it lists the offline copy
// of the module list. Built anew whenever the shell hands it a new module.
class SinashScreen : public QWidget {
    Q_OBJECT
public:
    // Receives the workspace's hand-off map ("module", "module_revision_id", ...).
    using UseInOrder = std::function<void(const QJsonObject&)>;

    SinashScreen(std::optional<QJsonObject> initialModule, UseInOrder onUseInOrder,
                 QWidget* parent = nullptr);
    ~SinashScreen() override;

    const std::optional<QJsonObject>& initialModule() const { return initialModule_; }
    const UseInOrder& onUseInOrder() const { return onUseInOrder_; }

    // Shows a module: its category in the filter, the panel in the narrow layout, and measures it.
    void open(const QJsonObject& module);
    // Loads the module library; a silent load rebuilds the last list without a request and shows
    // no error. A load asked for while one runs becomes one silent load after it.
    QCoro::Task<> load(bool silent = false);

    measurement::MeasurementController* controller() const { return controller_; }
    const QList<QJsonObject>& modules() const { return modules_; }
    const QList<QJsonObject>& categories() const { return categories_; }
    // The modules as shown: filtered by category and search, approved first, then by name.
    QList<QJsonObject> filtered() const;
    const QString& chosenCategory() const { return category_; }
    void setChosenCategory(const QString& id);
    const QString& searchText() const { return search_; }
    void setSearchText(const QString& text);
    bool loading() const { return loading_; }
    const std::optional<QString>& error() const { return error_; }
    const std::optional<QDateTime>& cacheTime() const { return cacheTime_; }
    // Narrow layout: 0 the library, 1 the panel.
    int tab() const { return tab_; }
    void setTab(int tab);
    bool wide() const { return wide_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fallbackToCache(const QString& message);
    void useInOrder();
    void refreshLibrary();
    void refreshList();
    void applyLayout();
    QWidget* buildLibrary();

    std::optional<QJsonObject> initialModule_;
    UseInOrder onUseInOrder_;
    measurement::MeasurementController* controller_ = nullptr;
    QList<QJsonObject> modules_;
    QList<QJsonObject> categories_;
    QString category_;
    QString search_;
    bool loading_ = false;
    std::optional<QString> error_;
    std::optional<QDateTime> cacheTime_;
    int tab_ = 0;
    bool busy_ = false;
    bool reloadPending_ = false;
    bool wide_ = true;
    QString listKey_;

    QWidget* library_ = nullptr;
    measurement::MeasurementPanel* panel_ = nullptr;
    QWidget* tabRow_ = nullptr;
    QList<QPushButton*> tabButtons_;
    QStackedWidget* pages_ = nullptr;
    QWidget* libraryPage_ = nullptr;
    QWidget* panelPage_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QWidget* categoryHost_ = nullptr;
    QString categoryKey_;
    QPushButton* simpleSheet_ = nullptr;
    ThinProgress* progress_ = nullptr;
    QWidget* errorHost_ = nullptr;
    QLabel* count_ = nullptr;
    QWidget* listHost_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
};
