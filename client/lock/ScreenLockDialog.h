#pragma once

#include <QDialog>
#include <QPoint>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The unlock dialog of the idle screen lock: application-modal, frameless, without a close button. Escape never
// closes it; only the screen-lock service does (right password, or the lock switched off).
class ScreenLockDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ScreenLockDialog(QWidget *parent = nullptr);

    void showPasswordError();
    // Closes the dialog; the only way it closes.
    void closeUnlocked();
    // While a typed password is being checked, the field and the button wait for the answer.
    void setChecking(bool checking);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void on_btnOK_clicked();
    void on_passwordEditting();
    void reject() override;

signals:
    void sigPassword(QString strPassword);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void submit();

    QLabel *titleLabel = nullptr;
    QLabel *tipLabel = nullptr;
    QLineEdit *lineEdit = nullptr;
    QToolButton *errorButton = nullptr;
    QLabel *errorLabel = nullptr;
    QPushButton *okButton = nullptr;
    bool dragging = false;
    bool closing = false;
    QPoint dragOffset;
};
