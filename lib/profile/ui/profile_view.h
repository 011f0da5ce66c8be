#pragma once

#include "orders/orders_jump.h"
#include "profile/profile_controller.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;
class QGraphicsOpacityEffect;

// The personal dashboard over the controller the shell owns: period bar, header card, key figures,
// recommendations and the tabs. It keeps nothing of its own and rebuilds whenever the controller
// changes. Opening a period's or a status's orders runs `onOpenOrders` with the matching jump.
class ProfileView : public QWidget {
    Q_OBJECT
public:
    using OpenOrders = std::function<void(const OrdersJump&)>;

    ProfileView(ProfileController* controller, OpenOrders onOpenOrders, QWidget* parent = nullptr);

    ProfileController* controller() const { return controller_; }
    const OpenOrders& onOpenOrders() const { return onOpenOrders_; }
    // How many times the page was rebuilt (for tests).
    int buildCount() const { return builds_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    int widthClass() const;

    QPointer<ProfileController> controller_;
    OpenOrders onOpenOrders_;
    QScrollArea* scroll_;
    QWidget* content_ = nullptr;
    int builtWidthClass_ = -1;
    int builds_ = 0;
};
