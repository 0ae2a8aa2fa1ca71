#pragma once

#include "VexCommonGlobal.h"

#include <QDialog>
#include <QPoint>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The frameless, skinned dialog frame of the terminal: a 30-pixel title bar with a close button, a drop shadow,
// dragging by the title bar, and a close protocol with a veto hook (closeDialog). Subclasses build their content
// on a parentless widget and hand it to setContentWidget.
class VEXCOMMON_EXPORT HVCommonDialog : public QDialog
{
    Q_OBJECT

public:
    HVCommonDialog(const QString &title, bool showCloseButton, QWidget *parent);
    ~HVCommonDialog() override;

    void setContentWidget(QWidget *widget);
    void setTitleText(const QString &text);
    QString titleText() const;
    void setTitleAlignment(Qt::Alignment alignment);
    void setTitleTextColor(QString color, bool);

    // Called first by the close button: true when the subclass has handled the close itself.
    virtual bool closeDialog();

public slots:
    void slotBtnCloseClicked();

signals:
    void sigCloseUi();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Form
    {
        QVBoxLayout *verticalLayout = nullptr;
        QFrame *dialogFrameTitle = nullptr;
        QHBoxLayout *horizontalLayout = nullptr;
        QLabel *labelTitle = nullptr;
        QPushButton *btnClose = nullptr;
        QFrame *dialogFrameContent = nullptr;
        QVBoxLayout *vLayoutContent = nullptr;
    };
    Form *ui;
    bool dragging = false;
    QPoint dragOffset;
    bool firstShow = true;
};
