#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QStackedLayout;
class QLabel;
class QVBoxLayout;

// The order-progress view: the manager's order totals and, for every stage of the order process,
// how many orders are in it and what they are worth (GET "/v1/orders/stats").
class ProcessView : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, error, data };

    explicit ProcessView(QWidget* parent = nullptr);

    // The stages shown, in order (draft, rework, on hold and cancelled are left out).
    static const QStringList& stages();
    // Counts and amounts as "#,###" in the US convention: whole numbers, thousands with commas.
    static QString formatNumber(double value);

    // Reloads the statistics. Whatever the answer, the view leaves the loading state: an answer
    // that is not an object, or any failure, ends in the error state with a reload button.
    QCoro::Task<> load();

    State state() const { return state_; }
    const std::optional<QString>& error() const { return error_; }
    const std::optional<QJsonObject>& stats() const { return stats_; }

    // Read leniently from the statistics: 0 when missing or not a number; counts cut to whole numbers.
    qint64 total() const;
    qint64 active() const;
    qint64 overdue() const;
    qint64 count(const QString& status) const;
    double amount(const QString& status) const;
    // The largest stage count, at least 1: the busiest stage fills its bar.
    qint64 barScale() const;

private:
    void showLoading();
    void showError(const QString& message);
    void showData();
    QWidget* buildData();
    QWidget* summaryCard(const QString& label, qint64 value, const QColor& color, const QString& name);
    QWidget* stageRow(const QString& code, qint64 scale);

    QStackedLayout* stack_;
    QWidget* loadingPage_;
    QWidget* errorPage_;
    QLabel* errorLabel_;
    QWidget* dataPage_ = nullptr;
    State state_ = State::loading;
    std::optional<QString> error_;
    std::optional<QJsonObject> stats_;
    int generation_ = 0;
};
