#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// The order statuses the server sends as short codes, and how every screen names and colours them.

// The 17 known codes in their fixed order: the stages of an order, then rework, on hold and
// cancelled. Filter menus and status summaries list statuses in this order.
const QStringList& orderStatusCodes();

// Whether the code is one of the known ones (exact letter case).
bool isKnownStatus(const QString& code);

// The label of a known code in the current language ("st." + code); any other code as it came.
QString statusLabel(const QString& code);

// The colour of a known code; the primary blue for anything else.
QColor statusColor(const QString& code);
