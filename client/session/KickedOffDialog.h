#pragma once

#include <QDialog>

class QLabel;

// The notice shown when the gateway ended the session because the user logged in elsewhere.
class KickedOffDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KickedOffDialog(QWidget *parent = nullptr);

    void setTipText(const QString &text);
    QString tipText() const;

private slots:
    void on_btnOK_clicked();

private:
    QLabel *tipLabel = nullptr;
};
