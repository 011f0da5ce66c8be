#pragma once

#include <QDate>
#include <QSet>
#include <QString>

#include <optional>

// A request to open the orders list: a date range (both dates or neither) and the statuses to
// show (empty = all).
struct OrdersJump {
    std::optional<QDate> from;
    std::optional<QDate> to;
    QSet<QString> statuses;
};
