#pragma once

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class BrandMark;
class LangPicker;
class QLabel;
class QPushButton;
class QToolButton;
class VpTextField;
class BusyButton;

// The sign-in page: login and password, signs in through Auth::login and reports the signed-in
// user through signedIn(); the owner then replaces the page by the main shell. The server's
// refusal, a time-out and a missing connection are shown in words under the fields.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget* parent = nullptr);
    ~LoginScreen() override;

    // Below this width the brand panel is left out and a smaller brand mark stands above the form.
    static constexpr int wideWidth = 820;

    bool isBusy() const { return busy_; }
    std::optional<QString> errorMessage() const { return error_; }
    bool passwordHidden() const { return passwordHidden_; }
    bool isWide() const;

    // What the "Sign in" button and the Enter key run; nothing happens while busy or on empty input.
    QCoro::Task<> submit();

Q_SIGNALS:
    void signedIn(const QJsonObject& user);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setBusy(bool busy);
    void setError(std::optional<QString> message);
    void setPasswordHidden(bool hidden);
    void updateLayoutForWidth();

    QWidget* brandPanel_ = nullptr;
    BrandMark* narrowMark_ = nullptr;
    LangPicker* langPicker_ = nullptr;
    VpTextField* loginField_ = nullptr;
    VpTextField* passwordField_ = nullptr;
    QToolButton* eyeButton_ = nullptr;
    QWidget* errorStrip_ = nullptr;
    QLabel* errorText_ = nullptr;
    BusyButton* submitButton_ = nullptr;

    bool busy_ = false;
    bool passwordHidden_ = true;
    std::optional<QString> error_;
};
