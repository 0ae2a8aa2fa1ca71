#pragma once

#include <QPoint>
#include <QString>

class QLabel;
class QMainWindow;
class QMouseEvent;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The two-panel look shared by the password change and the fund-account check windows: a picture panel on the
// left and the form panel "widget" on the right, with the logo, the product name, a close button and a title.
struct CheckWindowFrame
{
    QWidget *panel = nullptr;
    QVBoxLayout *form = nullptr;
    QPushButton *closeButton = nullptr;
    QLabel *softwareName = nullptr;
    QLabel *title = nullptr;
    QLabel *versionType = nullptr;
    QLabel *versionId = nullptr;

    void build(QMainWindow *window, const QString &titleText);
    // Dragging: a left press outside the inner part of the form panel starts it.
    bool startsDrag(const QPoint &pos) const;
};

// The red gradient of the windows' main button.
QString checkWindowButtonStyle();
QString checkWindowFieldStyle();

// The main window's pictures live in a static library; naming them keeps the linker from dropping them.
// Cheap after the first call.
void initMainWindowResources();
