#pragma once

#include "CheckWindowFrame.h"

#include <QMainWindow>

class QLabel;
class QLineEdit;
class QPushButton;

// The frameless window in which the logged-in user changes the trading user's login password: the current
// password is checked locally against the digest kept since login, the new one against the password policy,
// and the change goes to the gateway as a blocking trading-user update.
class PasswordChangingView : public QMainWindow
{
    Q_OBJECT

public:
    explicit PasswordChangingView(QWidget *parent = nullptr);
    ~PasswordChangingView() override;

    // 8 to 15 characters from letters, digits and ~!@#$%^&*, of at least three of the four kinds.
    static bool meetsPolicy(const QString &password);

    void showPasswordResettingTip(const QString &tip, bool failed);
    bool checkOriginPassword(const QString &password);
    QString tipText() const;

public slots:
    void on_pushButton_save_clicked();
    void on_passwordEditting();
    void on_passwordEdittingFinished();
    void on_pushButton_close_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString hintOf(QLineEdit *edit) const;
    void showHint(QLineEdit *edit);

    CheckWindowFrame frame;
    QLineEdit *lineEdit_originPassword = nullptr;
    QLineEdit *lineEdit_newPassword = nullptr;
    QLineEdit *lineEdit_resetPassword = nullptr;
    QLabel *label_PasswordResetPic = nullptr;
    QLabel *label_PasswordResetTip = nullptr;
    QPushButton *pushButton_save = nullptr;
    bool dragging = false;
    QPoint pressPos;
};
