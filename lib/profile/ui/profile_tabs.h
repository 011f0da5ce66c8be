#pragma once

#include "orders/orders_jump.h"
#include "profile/me_records.h"

#include <QList>
#include <QWidget>

#include <functional>

class ProfileController;

using OpenOrders = std::function<void(const OrdersJump&)>;

// The tab bar of the dashboard's lower card: four tabs with badges, and the "View all" button on
// the orders tab.
QWidget* buildProfileTabBar(ProfileController* controller, const MeOverview& overview,
                            const OpenOrders& onOpenOrders);

// The sections of each tab's body, top to bottom.
QList<QWidget*> attendanceSlivers(const MeOverview& overview);
QList<QWidget*> accessSlivers(ProfileController* controller);
QList<QWidget*> salarySlivers(const MeOverview& overview);
QList<QWidget*> ordersSlivers(ProfileController* controller, const MeOverview& overview,
                              const OpenOrders& onOpenOrders);
