#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QWidget;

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

// A small pill: the label, bold, in the status colour on a fully rounded tint of that colour.
// The caller owns the widget (or hands it a parent).
QWidget* statusPill(const QString& code, QWidget* parent = nullptr, bool compact = true);
