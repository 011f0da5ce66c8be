/*
 * Turns translation keys, JSON values and server codes into display text through l10n::tr, and
 * empties layouts. Each word function compares its code against a few fixed strings and returns a
 * default word for anything else, including an empty code.
 */
#include "measurement/ui/measurement_words.h"

#include "core/json_read.h"

#include <QLayout>
#include <QWidget>

namespace mwords {

QString text(const char* key, const TrParams& params) {
    return l10n::tr(QString::fromLatin1(key), params);
}

// Null and undefined values both give an empty string, so a missing key and an explicit null read
// alike; any other value goes through textForm.
QString idText(const QJsonValue& value) {
    return value.isNull() || value.isUndefined() ? QString() : textForm(value);
}

QString roleWord(const QString& role) {
    if (role == QLatin1String("wrap"))
        return text("sin.roleWrap");
    if (role == QLatin1String("insert"))
        return text("sin.roleInsert");
    if (role == QLatin1String("other"))
        return text("sin.roleOther");
    return text("sin.roleBoard");
}

QString grainWord(const QString& grain) {
    if (grain == QLatin1String("long"))
        return text("sin.grainLong");
    if (grain == QLatin1String("short"))
        return text("sin.grainShort");
    return text("sin.grainAny");
}

QString dimensionWord(const QString& name) {
    if (name == QLatin1String("depth"))
        return text("sin.dimD");
    if (name == QLatin1String("height"))
        return text("sin.dimH");
    return text("sin.dimW");
}

void clearLayout(QLayout* layout) {
    // takeAt(0) is repeated until the layout returns null, and nested layouts are emptied
    // recursively before their item is deleted.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        if (item->layout())
            clearLayout(item->layout());
        delete item;
    }
}

} // namespace mwords
