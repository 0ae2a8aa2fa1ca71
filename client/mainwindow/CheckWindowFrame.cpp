/*
 * Builds the fixed-size, two-panel body of a small frameless window and gives the style strings
 * its owner uses for fields and buttons. build() makes the widgets, hands them to the window
 * through setCentralWidget and leaves pointers to the ones the owner needs. The owner then adds
 * its rows to form, connects closeButton and fills or hides the version labels. build() must run
 * before startsDrag(), which reads the panel's geometry.
 */
#include "CheckWindowFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

void initMainWindowResources()
{
    // A function-local static runs its initializer once, even with several callers, so later calls
    // cost just a check.
    static const bool done = [] {
        // Q_INIT_RESOURCE declares a global function, so it has to be used outside any namespace.
        Q_INIT_RESOURCE(mainwindow);
        return true;
    }();
    Q_UNUSED(done);
}

// The window owns what is made here through the Qt parent chain; the struct's pointers are
// borrowed and end with the window. The object names must match the #names in the style sheets, or
// the rules do not apply.
void CheckWindowFrame::build(QMainWindow *window, const QString &titleText)
{
    initMainWindowResources();
    window->resize(830, 350);
    window->setFixedSize(830, 350);
    auto *central = new QWidget(window);
    central->setObjectName(QStringLiteral("centralwidget"));
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *picture = new QWidget(central);
    picture->setObjectName(QStringLiteral("widget_picture"));
    // With 330 of the 830 pixels fixed here and no spacing in the row, the form panel gets the
    // other 500.
    picture->setFixedWidth(330);
    picture->setStyleSheet(
        QStringLiteral("QWidget#widget_picture { border-top-left-radius: 15px; border-bottom-left-radius: 15px; "
                       "background-color: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #B3121F, stop:1 #E8553F); }"
                       "QLabel { background: transparent; color: white; }"));
    auto *pictureColumn = new QVBoxLayout(picture);
    pictureColumn->setContentsMargins(30, 30, 30, 30);
    auto *logo = new QLabel(picture);
    logo->setObjectName(QStringLiteral("label_companyLogo"));
    logo->setPixmap(QPixmap(QStringLiteral(":/resource/image/common/logo.png")));
    softwareName = new QLabel(QStringLiteral("专业投资交易系统"), picture);
    softwareName->setObjectName(QStringLiteral("label_softwareName"));
    softwareName->setStyleSheet(QStringLiteral("font-size: 22px;"));
    versionType = new QLabel(picture);
    versionType->setObjectName(QStringLiteral("labelVersionType"));
    versionId = new QLabel(picture);
    versionId->setObjectName(QStringLiteral("labelVersionID"));
    auto *versionRow = new QHBoxLayout;
    versionRow->addWidget(versionType);
    versionRow->addWidget(versionId);
    versionRow->addStretch();
    pictureColumn->addWidget(logo);
    pictureColumn->addStretch();
    pictureColumn->addWidget(softwareName);
    pictureColumn->addLayout(versionRow);
    row->addWidget(picture);

    panel = new QWidget(central);
    panel->setObjectName(QStringLiteral("widget"));
    panel->setStyleSheet(QStringLiteral(
        "QWidget#widget { background-color: #F5F5F5; border-top-right-radius: 15px; "
        "border-bottom-right-radius: 15px; } QWidget#widget QLabel { color: #333333; background: transparent; }"));
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(60, 12, 12, 30);
    auto *top = new QHBoxLayout;
    top->addStretch();
    closeButton = new QPushButton(panel);
    closeButton->setObjectName(QStringLiteral("pushButton_close"));
    closeButton->setIcon(QIcon(QStringLiteral(":/resource/image/login/closeTip.png")));
    closeButton->setIconSize(QSize(20, 20));
    closeButton->setFixedSize(24, 24);
    closeButton->setFlat(true);
    closeButton->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    top->addWidget(closeButton);
    panelColumn->addLayout(top);
    title = new QLabel(titleText, panel);
    title->setObjectName(QStringLiteral("label"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; color: #333333;"));
    panelColumn->addWidget(title);
    auto *formHolder = new QHBoxLayout;
    form = new QVBoxLayout;
    form->setSpacing(10);
    formHolder->addLayout(form);
    // Together with the panel's right margin of 12 this makes 60, equal to the left margin, so the
    // form sits centred and is 380 wide.
    formHolder->addSpacing(48);
    panelColumn->addLayout(formHolder);
    panelColumn->addStretch();
    row->addWidget(panel);
    window->setCentralWidget(central);
}

bool CheckWindowFrame::startsDrag(const QPoint &pos) const
{
    // The panel covers x 330 to 829 and y 0 to 349, so the inner part is x 370 to 789 and y 40 to
    // 309. A press at (350, 200) starts a drag, one at (500, 200) does not.
    const QRect inner = panel->geometry().adjusted(40, 40, -40, -40);
    return !inner.contains(pos);
}

QString checkWindowButtonStyle()
{
    // A radius of 20 is half the minimum height of 40, which gives the button fully round ends.
    return QStringLiteral(
        "QPushButton { color: white; font-size: 16px; border: none; border-radius: 20px; min-height: 40px; "
        "background-color: qlineargradient(x1: 0, y1: 0.5, x2: 1, y2: 0.5, stop: 0 rgba(220,12,27,255), "
        "stop: 1.0 rgba(255,122,103,255)); }");
}

QString checkWindowFieldStyle()
{
    // Bare declarations without a selector, closed by a semicolon, so that a caller can append its
    // own, as the fund-account window does with a text colour.
    return QStringLiteral("border: none; border-bottom: 2px solid #E8E8E8; background: transparent; min-height: 30px;");
}
