/*
 * Builds a frameless dialog from a title frame above an empty content frame, and handles dragging
 * and closing itself because the window has no system frame. The constructor lays out both frames;
 * a subclass then passes its widget to setContentWidget, which also takes over that widget's size
 * and object name. The close button asks closeDialog first, and only a false result emits
 * sigCloseUi and ends the dialog. The mouse handlers share dragging and dragOffset between press
 * and release.
 */
#include "HVCommonDialog.h"

#include "SkinFolder.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

HVCommonDialog::HVCommonDialog(const QString &title, bool showCloseButton, QWidget *parent)
    : QDialog(parent)
    , ui(new Form)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("HVCommonDialog"));
    resize(569, 438);
    setWindowTitle(QStringLiteral("Dialog"));
    ui->verticalLayout = new QVBoxLayout(this);
    ui->verticalLayout->setSpacing(0);
    ui->verticalLayout->setContentsMargins(10, 10, 10, 10);

    ui->dialogFrameTitle = new QFrame(this);
    ui->dialogFrameTitle->setObjectName(QStringLiteral("dialogFrameTitle"));
    ui->dialogFrameTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui->dialogFrameTitle->setMinimumSize(0, 30);
    ui->dialogFrameTitle->setMaximumSize(16777215, 30);
    ui->dialogFrameTitle->setFrameShape(QFrame::StyledPanel);
    ui->dialogFrameTitle->setFrameShadow(QFrame::Raised);
    ui->horizontalLayout = new QHBoxLayout(ui->dialogFrameTitle);
    ui->horizontalLayout->setSpacing(0);
    ui->horizontalLayout->setContentsMargins(40, 0, 0, 0);
    ui->labelTitle = new QLabel(ui->dialogFrameTitle);
    ui->labelTitle->setObjectName(QStringLiteral("labelTitle"));
    ui->labelTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui->labelTitle->setAlignment(Qt::AlignCenter);
    ui->labelTitle->setText(QStringLiteral("标题"));
    ui->horizontalLayout->addWidget(ui->labelTitle);
    ui->btnClose = new QPushButton(ui->dialogFrameTitle);
    ui->btnClose->setObjectName(QStringLiteral("btnClose"));
    ui->btnClose->setFixedSize(40, 30);
    ui->horizontalLayout->addWidget(ui->btnClose);
    ui->verticalLayout->addWidget(ui->dialogFrameTitle);

    ui->dialogFrameContent = new QFrame(this);
    ui->dialogFrameContent->setObjectName(QStringLiteral("dialogFrameContent"));
    ui->dialogFrameContent->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui->dialogFrameContent->setFrameShape(QFrame::StyledPanel);
    ui->dialogFrameContent->setFrameShadow(QFrame::Raised);
    ui->vLayoutContent = new QVBoxLayout(ui->dialogFrameContent);
    ui->vLayoutContent->setSpacing(0);
    ui->vLayoutContent->setContentsMargins(0, 0, 0, 0);
    ui->verticalLayout->addWidget(ui->dialogFrameContent);

    // The window background is transparent, so the 10-pixel margin of the outer layout shows
    // nothing but the drop shadow set up below; an opaque background would turn it into a visible
    // border.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::WindowModal);

    ui->btnClose->setIconSize(QSize(10, 10));
    ui->btnClose->setIcon(QIcon(SkinLookup::image(QStringLiteral(":/resource/image/%1/close.png"))));
    ui->labelTitle->setText(title);
    ui->btnClose->setVisible(showCloseButton);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 0);
    QColor shadowColor(QStringLiteral("#000000"));
    shadowColor.setAlpha(50);
    shadow->setColor(shadowColor);
    shadow->setBlurRadius(30);
    setGraphicsEffect(shadow);

    connect(ui->btnClose, &QPushButton::clicked, this, &HVCommonDialog::slotBtnCloseClicked);
}

HVCommonDialog::~HVCommonDialog()
{
    // Frees only the struct of pointers; the widgets and layouts in it belong to the dialog's
    // object tree.
    delete ui;
}

void HVCommonDialog::setContentWidget(QWidget *widget)
{
    if (!widget)
        return;
    // The extra 30 pixels are the title bar: content of 416 x 395 gives a dialog of 416 x 425.
    // Size and object name are read once here, so the widget needs both before this call.
    resize(widget->width(), widget->height() + 30);
    ui->vLayoutContent->addWidget(widget);
    setObjectName(widget->objectName());
}

void HVCommonDialog::setTitleText(const QString &text)
{
    ui->labelTitle->setText(text);
}

QString HVCommonDialog::titleText() const
{
    return ui->labelTitle->text();
}

void HVCommonDialog::setTitleAlignment(Qt::Alignment alignment)
{
    ui->labelTitle->setAlignment(alignment);
}

void HVCommonDialog::setTitleTextColor(QString color, bool)
{
    QFont font = ui->labelTitle->font();
    font.setWeight(57);
    ui->labelTitle->setFont(font);
    ui->labelTitle->setStyleSheet(QStringLiteral("color: %1;").arg(color));
}

bool HVCommonDialog::closeDialog()
{
    return false;
}

void HVCommonDialog::slotBtnCloseClicked()
{
    // True ends the handling here, without a signal. Otherwise the listeners of sigCloseUi run
    // before done(0), while the dialog is still open.
    if (closeDialog())
        return;
    emit sigCloseUi();
    done(0);
}

void HVCommonDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && ui->dialogFrameTitle->geometry().contains(event->pos())) {
        dragging = true;
        // The pointer's place relative to the window corner: pointer (500, 300) and dialog (400,
        // 280) give (100, 20), so a later pointer at (530, 300) yields the target (430, 280).
        dragOffset = event->globalPos() - pos();
    }
    QDialog::mousePressEvent(event);
}

void HVCommonDialog::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}

void HVCommonDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging && (event->buttons() & Qt::LeftButton)) {
        // Small jitters of a click are not a drag: move once the pointer has left the start-drag distance.
        const QPoint target = event->globalPos() - dragOffset;
        // The length is |dx| + |dy| and must exceed the limit: with a start distance of 10, a
        // shift of 6 and 4 pixels moves nothing, 6 and 5 does.
        if ((target - pos()).manhattanLength() > QApplication::startDragDistance()) {
            move(target);
            dragOffset = event->globalPos() - pos();
        }
    }
    QDialog::mouseMoveEvent(event);
}

void HVCommonDialog::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    QDialog::showEvent(event);
    // The first show is left to the normal painting; later shows repaint both frames at once
    // instead of waiting for the event loop.
    if (firstShow) {
        firstShow = false;
        return;
    }
    ui->dialogFrameTitle->repaint();
    ui->dialogFrameContent->repaint();
}
