#include "ui/status_pill.h"

#include "core/status_vocab.h"
#include "ui/pill.h"

#include <QIcon>

// Builds a Pill with no icon, taking its label and colour from the status code.
QWidget* statusPill(const QString& code, QWidget* parent, bool compact) {
    auto* pill = new Pill(statusLabel(code), statusColor(code), QIcon(), compact, parent);
    pill->setObjectName(QStringLiteral("statusPill"));
    return pill;
}
