#pragma once

#include <QObject>
#include <QString>

namespace measurement {

// An observable text field: the controller owns it and listens to it, the screens bind their
// editors to it in both directions.
class TextInput : public QObject {
    Q_OBJECT
public:
    explicit TextInput(QString initial = {}, QObject* parent = nullptr);

    const QString& text() const { return text_; }
    // Emits textChanged when the text really changes.
    void setText(const QString& text);

Q_SIGNALS:
    void textChanged(const QString& text);

private:
    QString text_;
};

} // namespace measurement
