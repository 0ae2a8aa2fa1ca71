#include "ScreenLockDialog.h"

#include "startup/ClientResources.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

namespace {

// The dialog keeps its own light look whichever skin the client wears.
const char kStyle[] = R"(
QWidget { background: transparent; color: #3C3C3C; }
#titleWidget { border: 1px solid #979797; border-bottom: none; border-top-left-radius: 10px;
    border-top-right-radius: 10px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #F3F3F3, stop:1 #E0E0E0); }
#contentWidget { background: white; border: 1px solid #979797; border-bottom-left-radius: 10px;
    border-bottom-right-radius: 10px; }
QLabel { font-family: "宋体", "SimSun", "WenQuanYi Micro Hei"; font-size: 14px; color: #3C3C3C; }
#lable_title { font-size: 16px; color: #3B3B3B; }
#label_errorTip { color: #DC0C1B; }
#lineEdit { border: 1px solid #D0D0D0; border-radius: 4px; padding: 0 6px; font-size: 14px; background: white; }
#lineEdit:focus { border-color: #DC0C1B; }
#toolButton_error { border: none; background: transparent; }
#btnOK { border: none; border-radius: 17px; color: white; font-size: 16px;
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgba(220,12,27,255), stop:1 rgba(255,122,103,255)); }
#btnOK:disabled { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgba(220,12,27,128),
    stop:1 rgba(255,122,103,128)); }
)";

constexpr int kWidth = 420;
constexpr int kHeight = 274;
constexpr int kTitleHeight = 40;

} // namespace

ScreenLockDialog::ScreenLockDialog(QWidget *parent)
    : QDialog(parent)
{
    ensureClientResources();
    setObjectName(QStringLiteral("ScreenLockDialog"));
    setWindowTitle(QStringLiteral("Dialog"));
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Tool);
    setWindowModality(Qt::ApplicationModal);

    auto *title = new QWidget(this);
    title->setObjectName(QStringLiteral("titleWidget"));
    title->setGeometry(0, 0, kWidth, kTitleHeight);
    titleLabel = new QLabel(QStringLiteral("HalvaneKal 专业投资交易系统"), title);
    titleLabel->setObjectName(QStringLiteral("lable_title"));
    titleLabel->setGeometry(16, 8, kWidth - 32, 24);

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("contentWidget"));
    content->setGeometry(0, kTitleHeight, kWidth, kHeight - kTitleHeight);

    auto *lock = new QLabel(content);
    lock->setObjectName(QStringLiteral("label"));
    lock->setStyleSheet(QStringLiteral("border-image: url(:/resource/image/screenLockDialog/lock.png);"));
    lock->setGeometry(40, 30, 56, 56);
    tipLabel = new QLabel(QStringLiteral("因长时间无操作，屏幕已锁定！"), content);
    tipLabel->setObjectName(QStringLiteral("label_tip"));
    tipLabel->setGeometry(112, 46, 280, 24);

    auto *passwordLabel = new QLabel(QStringLiteral("密码："), content);
    passwordLabel->setObjectName(QStringLiteral("label_password"));
    passwordLabel->setGeometry(40, 110, 56, 32);
    passwordLabel->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    lineEdit = new QLineEdit(content);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setGeometry(104, 110, 260, 32);
    errorButton = new QToolButton(content);
    errorButton->setObjectName(QStringLiteral("toolButton_error"));
    errorButton->setText(QStringLiteral("..."));
    errorButton->setIcon(QIcon(QStringLiteral(":/resource/image/screenLockDialog/errorTip.png")));
    errorButton->setFocusPolicy(Qt::NoFocus);
    errorButton->setGeometry(104, 148, 18, 18);
    errorLabel = new QLabel(QStringLiteral("密码错误,请重试!"), content);
    errorLabel->setObjectName(QStringLiteral("label_errorTip"));
    errorLabel->setGeometry(126, 146, 240, 22);

    okButton = new QPushButton(QStringLiteral("确定"), content);
    okButton->setObjectName(QStringLiteral("btnOK"));
    okButton->setGeometry((kWidth - 130) / 2, 180, 130, 35);
    // Enter in the field is handled by the filter; a default button would submit a second time.
    okButton->setAutoDefault(false);
    okButton->setDefault(false);

    lineEdit->setEchoMode(QLineEdit::Password);
    lineEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    lineEdit->installEventFilter(this);
    connect(lineEdit, &QLineEdit::textEdited, this, &ScreenLockDialog::on_passwordEditting);

    errorButton->hide();
    errorLabel->hide();

    QBitmap mask(size());
    mask.fill(Qt::color0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, Qt::color1);
    }
    setMask(mask);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(255, 239, 239, 50));
    shadow->setBlurRadius(20);
    content->setGraphicsEffect(shadow);

    setStyleSheet(QString::fromUtf8(kStyle));
    QMetaObject::connectSlotsByName(this);
}

void ScreenLockDialog::showPasswordError()
{
    errorButton->show();
    errorLabel->show();
}

void ScreenLockDialog::closeUnlocked()
{
    closing = true;
    close();
}

void ScreenLockDialog::setChecking(bool checking)
{
    okButton->setEnabled(!checking);
    lineEdit->setReadOnly(checking);
}

void ScreenLockDialog::on_btnOK_clicked()
{
    submit();
}

void ScreenLockDialog::submit()
{
    if (lineEdit->isReadOnly())
        return; // the previous entry is still being checked
    lineEdit->setFocus();
    emit sigPassword(lineEdit->text());
}

void ScreenLockDialog::on_passwordEditting()
{
    errorButton->hide();
    errorLabel->hide();
}

void ScreenLockDialog::reject()
{
    // Escape and the platform's close request leave the lock in place.
}

bool ScreenLockDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape)
            return true;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            submit();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ScreenLockDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ScreenLockDialog::closeEvent(QCloseEvent *event)
{
    if (closing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void ScreenLockDialog::mousePressEvent(QMouseEvent *event)
{
    dragging = true;
    dragOffset = event->globalPos() - pos();
    QDialog::mousePressEvent(event);
}

void ScreenLockDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging && (event->buttons() & Qt::LeftButton)) {
        const QPoint target = event->globalPos() - dragOffset;
        if ((target - pos()).manhattanLength() > QApplication::startDragDistance()) {
            move(target);
            dragOffset = event->globalPos() - pos();
        }
    }
    QDialog::mouseMoveEvent(event);
}

void ScreenLockDialog::mouseReleaseEvent(QMouseEvent *event)
{
    dragging = false;
    QDialog::mouseReleaseEvent(event);
}
