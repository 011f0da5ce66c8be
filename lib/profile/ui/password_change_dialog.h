#pragma once

#include <QDialog>
#include <QMap>

#include <optional>

class HttpSettingsApi;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class BusyButton;

// Changes the account password: the current one, the new one twice with a strength meter, and
// whether to sign out the other sessions. Refusals of the server land under their fields.
class PasswordChangeDialog : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { changed, signedOut };

    PasswordChangeDialog(HttpSettingsApi& api, QWidget* parent = nullptr);

    // Opens the dialog; answers its outcome, or none when it was cancelled.
    static std::optional<Outcome> show(HttpSettingsApi& api, QWidget* parent);

    QLineEdit* field(const QString& name) const { return fields_.value(name); }
    QString fieldError(const QString& name) const;
    QString generalError() const;
    bool busy() const { return busy_; }
    std::optional<Outcome> outcome() const { return outcome_; }
    void submit();

protected:
    void reject() override;

private:
    QWidget* passwordField(const QString& name, const QString& label, const QString& helper);
    void setErrors(const QMap<QString, QString>& errors);
    void setBusy(bool busy);
    void refreshStrength();

    HttpSettingsApi& api_;
    QMap<QString, QLineEdit*> fields_;
    QMap<QString, QLabel*> errorLabels_;
    QWidget* meter_ = nullptr;
    QList<QWidget*> bars_;
    QLabel* strengthLabel_ = nullptr;
    QCheckBox* logoutOthers_ = nullptr;
    QLabel* banner_ = nullptr;
    QPushButton* cancel_ = nullptr;
    BusyButton* save_ = nullptr;
    bool busy_ = false;
    std::optional<Outcome> outcome_;
};
