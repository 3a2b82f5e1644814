#pragma once
// The login window getpass: a user id and a password checked against the single
// login or the user accounts; on success the user's rights fill the rights matrix.
#include <QDialog>

class QLineEdit;

namespace zv::app {

class LoginWindow : public QDialog {
    Q_OBJECT
public:
    explicit LoginWindow(QWidget* parent = nullptr);
    QLineEdit* userBox() const { return user_; }
    QLineEdit* passwordBox() const { return password_; }
    // "進入系統": true when the user is in (the window then accepts).
    bool enter();
    // Pause after a refused password, in milliseconds.
    static int refusalDelayMs;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QLineEdit* user_;
    QLineEdit* password_;
};

// Checks a user id and password as the login does; fills `_xnowuser` and, with user
// accounts, the rights matrix. Returns the refusal message, or an empty text.
QString checkLogin(const QString& typedUser, const QString& typedPassword);

// Runs the login; false when the user gave up.
bool getpass();

}  // namespace zv::app
