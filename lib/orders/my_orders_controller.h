#pragma once

#include "orders/orders_jump.h"

#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class QTimer;

// The controller of the manager's orders list: filter, sort order, paging and the cache of pages.
// The shell owns one for its whole life so that cached pages survive switching views.
class MyOrdersController : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultPageSize = 25;
    static constexpr int searchDebounceMs = 300;

    explicit MyOrdersController(QObject* parent = nullptr);
    ~MyOrdersController() override;

    // Filter.
    const QSet<QString>& statuses() const { return statuses_; }
    std::optional<QDate> from() const { return from_; }
    std::optional<QDate> to() const { return to_; }
    const QString& search() const { return search_; }
    bool newestFirst() const { return newestFirst_; }
    int pageSize() const { return pageSize_; }
    int page() const { return page_; }

    // The number of the latest page request (answers of older ones are dropped).
    int generation() const { return generation_; }

    // Drops every cached page without loading.
    void invalidate();
    // Opens the list as the jump asks: its statuses, its date range (when both dates are given,
    // else all dates), no search; sort order and page size kept; page 1; fetches.
    void applyJump(const OrdersJump& jump);
    // Fetches the current page (from the cache when fresh unless forced).
    void fetch(bool force = false);
    // No more notifications; the search timer is cancelled.
    void dispose();
    bool isDisposed() const { return disposed_; }

Q_SIGNALS:
    void changed();
    void invalidated();

private:
    void notify();

    QSet<QString> statuses_;
    std::optional<QDate> from_;
    std::optional<QDate> to_;
    QString search_;
    bool newestFirst_ = true;
    int pageSize_ = defaultPageSize;
    int page_ = 1;
    int generation_ = 0;
    QTimer* searchTimer_ = nullptr;
    bool disposed_ = false;
};
