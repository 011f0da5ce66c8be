#pragma once

#include <QString>

class QWidget;

// A small pill: the label, bold, in the status colour on a fully rounded tint of that colour.
// The caller owns the widget (or hands it a parent).
QWidget* statusPill(const QString& code, QWidget* parent = nullptr, bool compact = true);
