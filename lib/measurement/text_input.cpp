/*
 * Holds one text, and emits textChanged only when setText receives a different value.
 */
#include "measurement/text_input.h"

namespace measurement {

TextInput::TextInput(QString initial, QObject* parent) : QObject(parent), text_(std::move(initial)) {}

void TextInput::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    Q_EMIT textChanged(text_);
}

} // namespace measurement
