#pragma once

#include "profile/dashboard_rules.h"

#include <QColor>
#include <QIcon>

// The line icons of the dashboard and the settings page, drawn on a 24-unit grid.
enum class ProfileIcon {
    insights,
    dateRange,
    refresh,
    phone,
    at,
    hash,
    briefcase,
    restaurant,
    signOut,
    clock,
    receipt,
    wallet,
    chart,
    calendarCheck,
    timer,
    desktop,
    piggy,
    quote,
    info,
    bulb,
    warning,
    checkCircle,
    trophy,
    calendar,
    door,
    payments,
    openNew,
    cloudOff,
    login,
    logout,
    coffee,
    workHistory,
    circle,
    check,
    locationOff,
    chevronLeft,
    chevronRight,
    savings,
    calculator,
    verified,
    camera,
    pencil,
    key,
    shield,
    trash,
    devices,
    mail,
    home,
    passport,
    person,
};

QIcon profileIcon(ProfileIcon icon, const QColor& color);

// The colour of a tone of the dashboard's rules.
QColor toneColor(profile::Tone tone);
