/*
 * Default save: a finished task holding no id.
 */
#include "order/wizard_services.h"

QCoro::Task<std::optional<qint64>> WizardMeasurement::save() {
    co_return std::nullopt;
}
