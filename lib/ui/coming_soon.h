#pragma once

#include <QString>

class QWidget;

// Fills an empty view with its title and the "not available yet" state, for sections that a later
// update of the workstation brings.
void buildComingSoon(QWidget* view, const QString& title);
