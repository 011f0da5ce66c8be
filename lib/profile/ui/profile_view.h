#pragma once

#include "orders/orders_jump.h"
#include "profile/profile_controller.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// The personal dashboard over the controller the shell owns. Opening a period's or a status's
// orders runs `onOpenOrders` with the matching jump.
class ProfileView : public QWidget {
    Q_OBJECT
public:
    using OpenOrders = std::function<void(const OrdersJump&)>;

    ProfileView(ProfileController* controller, OpenOrders onOpenOrders, QWidget* parent = nullptr);

    ProfileController* controller() const { return controller_; }
    const OpenOrders& onOpenOrders() const { return onOpenOrders_; }

private:
    QPointer<ProfileController> controller_;
    OpenOrders onOpenOrders_;
};
