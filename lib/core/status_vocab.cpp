/*
 * Holds the table of known order statuses in display order, each with a pointer to its group
 * colour. findStatus scans the table linearly with exact, case-sensitive matching.
 * orderStatusCodes copies the codes into a list once on first use. statusLabel and statusColor
 * fall back to the raw code and kOther for unknown codes.
 */
#include "core/status_vocab.h"

#include "l10n/l10n.h"

#include <array>

namespace {

// Colours group the statuses by meaning.
const QColor kNotStarted{0xD9, 0x77, 0x06}; // amber
const QColor kInShop{0x25, 0x63, 0xEB};     // blue: in the print shop
const QColor kDone{0x16, 0xA3, 0x4A};       // green: done or leaving
const QColor kRedo{0xDC, 0x26, 0x26};       // red: to be redone
const QColor kStopped{0x8A, 0x94, 0xA6};    // grey: stopped
// It has the same RGB value as VP::primary.
const QColor kOther{0x1F, 0x5F, 0xE0};      // primary blue: everything else

struct StatusRow {
    const char* code;
    // Rows point at the shared group colours, so each colour is defined once.
    const QColor* color;
};

// The row order here is the order orderStatusCodes returns; the array size must equal the row
// count.
const std::array<StatusRow, 17> kStatuses{{
    {"draft", &kNotStarted},
    {"new", &kNotStarted},
    {"calculating", &kOther},
    {"design", &kOther},
    {"design_approval", &kOther},
    {"manager_approval", &kOther},
    {"finance_approval", &kOther},
    {"prepress", &kInShop},
    {"production_queue", &kInShop},
    {"in_production", &kInShop},
    {"quality_check", &kInShop},
    {"ready", &kDone},
    {"delivery", &kDone},
    {"completed", &kDone},
    {"rework", &kRedo},
    {"on_hold", &kStopped},
    {"cancelled", &kStopped},
}};

// An exact match: "Draft" or " draft" is not found.
const StatusRow* findStatus(const QString& code) {
    for (const StatusRow& row : kStatuses) {
        if (code == QLatin1String(row.code))
            return &row;
    }
    return nullptr;
}

} // namespace

const QStringList& orderStatusCodes() {
    static const QStringList codes = [] {
        QStringList list;
        for (const StatusRow& row : kStatuses)
            list << QString::fromLatin1(row.code);
        return list;
    }();
    return codes;
}

bool isKnownStatus(const QString& code) {
    return findStatus(code) != nullptr;
}

QString statusLabel(const QString& code) {
    if (!isKnownStatus(code))
        return code;
    // For example, "on_hold" looks up the key "st.on_hold".
    return l10n::tr(QStringLiteral("st.") + code);
}

QColor statusColor(const QString& code) {
    const StatusRow* row = findStatus(code);
    return row ? *row->color : kOther;
}
