#pragma once

#include "HVCustomWindow.h"

namespace Ui {
class HVMessageBox;
}

// The styled modal box of the system. Button kinds: 1 "确认", 2 "取消", 3 "确定", any other hides the button;
// exec() returns the kind of the pressed button, 0 when the box is closed or Esc is pressed.
class HVMessageBox : public HVCustomWindow
{
    Q_OBJECT
public:
    enum Icon { Question = 0, Information = 1, Warning = 2, Critical = 3 };

    explicit HVMessageBox(QWidget *parent = nullptr);
    HVMessageBox(Icon icon, const QString &title, const QString &text, int btn1, int btn2, QWidget *parent = nullptr);
    ~HVMessageBox() override;

    void setClosable(bool closable);

    static int question(QWidget *parent, const QString &title, const QString &text, int btn1, int btn2);
    static int information(QWidget *parent, const QString &title, const QString &text, int btn1, int btn2);
    static int warnig(QWidget *parent, const QString &title, const QString &text, int btn1, int btn2);
    static int critical(QWidget *parent, const QString &title, const QString &text, int btn1, int btn2);

signals:
    void resultBtn(int value);

private slots:
    void onBtnclicked();

private:
    void loadStyleSheet();
    void fitContent();
    static int run(Icon icon, QWidget *parent, const QString &title, const QString &text, int btn1, int btn2);

    Ui::HVMessageBox *ui;
};
