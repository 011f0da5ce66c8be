#pragma once

#include "orders/my_orders_controller.h"

#include <QPointer>
#include <QWidget>

// The orders-list view over the controller the shell owns; when created it fetches the current
// page (served from the cache when fresh).
class MyOrdersView : public QWidget {
    Q_OBJECT
public:
    explicit MyOrdersView(MyOrdersController* controller, QWidget* parent = nullptr);

    MyOrdersController* controller() const { return controller_; }
    // Forced reload: drops the cached pages and fetches the current page.
    void load();

private:
    QPointer<MyOrdersController> controller_;
};
