#pragma once

#include "CheckWindowFrame.h"

#include <QMainWindow>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The frameless "账号校验" window: the user picks one of the logged-in user's fund accounts, types its password
// and the client logs the account in with the blocking fund-account login, showing whether it was accepted.
class FundAccountCheckingView : public QMainWindow
{
    Q_OBJECT

public:
    // What the password field holds before the user types; it is never sent as a password.
    static const QString Placeholder;

    explicit FundAccountCheckingView(QWidget *parent = nullptr);
    ~FundAccountCheckingView() override;

    void selectFundAccount(const QString &account);
    QString tipText() const;

public slots:
    void on_pushButton_check_clicked();
    void on_passwordEditting();
    void on_pushButton_close_clicked();
    void showPasswordCheckingResult(const QString &strTip, bool bPasswordFailed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    CheckWindowFrame frame;
    QComboBox *comboBox_jiaoyizhanghao = nullptr;
    QLineEdit *lineEdit_checkingPwd = nullptr;
    QLabel *label_PasswordCheckingPic = nullptr;
    QLabel *label_PasswordCheckingTip = nullptr;
    QPushButton *pushButton_check = nullptr;
    bool dragging = false;
    QPoint pressPos;
};
