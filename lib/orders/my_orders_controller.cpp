/*
 * Keeps the order list's filters and page number and tells listeners when to reload. Each fetch
 * increments a generation counter and emits changed. Once dispose has run, invalidate, applyJump
 * and fetch return at once, and notify emits nothing.
 */
#include "orders/my_orders_controller.h"

#include <QTimer>

MyOrdersController::MyOrdersController(QObject* parent) : QObject(parent) {
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(searchDebounceMs);
    // When the debounce timer fires, the list goes back to page 1 before fetching.
    connect(searchTimer_, &QTimer::timeout, this, [this] {
        page_ = 1;
        fetch();
    });
}

MyOrdersController::~MyOrdersController() {
    dispose();
}

void MyOrdersController::invalidate() {
    if (disposed_)
        return;
    Q_EMIT invalidated();
}

void MyOrdersController::applyJump(const OrdersJump& jump) {
    if (disposed_)
        return;
    // Stopping a pending search keeps a late debounce from fetching over the jump.
    searchTimer_->stop();
    statuses_ = jump.statuses;
    // The date range is kept only when both ends are given; a single end clears both.
    if (jump.from && jump.to) {
        from_ = jump.from;
        to_ = jump.to;
    } else {
        from_.reset();
        to_.reset();
    }
    search_.clear();
    page_ = 1;
    fetch();
}

void MyOrdersController::fetch(bool force) {
    if (disposed_)
        return;
    Q_UNUSED(force);
    // The generation rises on every fetch, including fetches with force unset.
    ++generation_;
    notify();
}

void MyOrdersController::dispose() {
    if (searchTimer_)
        searchTimer_->stop();
    disposed_ = true;
}

void MyOrdersController::notify() {
    if (!disposed_)
        Q_EMIT changed();
}
