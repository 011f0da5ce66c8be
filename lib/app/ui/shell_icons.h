#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// The line icons of the main shell's rail, top bar and settings rows, drawn by code on a 24-unit
// grid so that they stay sharp at every size and take any colour.
enum class ShellIcon {
    boxPlus,   // new order
    receipt,   // my orders
    timeline,  // order progress
    person,    // profile
    gear,      // settings
    video,     // video meetings
    ruler,     // measurement workspace
    cube,      // module catalogue
    wallet,    // debtors
    banknotes, // bonuses
    padlock,
    power,
    menu,
    menuCollapse, // menu lines with an arrow pointing left
    chevronRight,
    refresh,
    logout,
    key,
    globe,
};

void paintShellIcon(QPainter& painter, const QRectF& box, ShellIcon icon, const QColor& color);
QIcon shellIcon(ShellIcon icon, const QColor& color);
