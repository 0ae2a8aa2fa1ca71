#include "PasswordChangingView.h"

#include "lock/PasswordService.h"
#include "lock/ScreenLockService.h"

#include <RecordText.h>
#include <RecordTextQt.h>
#include <TradeRecords.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

Q_LOGGING_CATEGORY(lcPasswordChange, "vex.client.password")

namespace {

const QString kOriginHint = QStringLiteral("原密码");
const QString kNewHint = QStringLiteral("新密码");
const QString kRepeatHint = QStringLiteral("确认密码");

QString hintStyle()
{
    return checkWindowFieldStyle() + QStringLiteral("color:rgb(179,179,179);");
}

QString inputStyle()
{
    return checkWindowFieldStyle() + QStringLiteral("color:black;");
}

} // namespace

bool PasswordChangingView::meetsPolicy(const QString &password)
{
    static const QRegularExpression policy(QStringLiteral(
        "^(?![a-zA-Z]+$)(?![A-Z0-9]+$)(?![A-Z~!@#$%^&*]+$)(?![a-z0-9]+$)(?![a-z~!@#$%^&*]+$)(?![0-9~!@#$%^&*]+$)"
        "[a-zA-Z0-9~!@#$%^&*]{8,15}$"));
    return policy.match(password).hasMatch();
}

PasswordChangingView::PasswordChangingView(QWidget *parent)
    : QMainWindow(parent)
{
    frame.build(this, QStringLiteral("修改密码"));
    setWindowTitle(QStringLiteral("MainWindow"));
    setWindowFlag(Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("passwordChangingView"));
    setAttribute(Qt::WA_TranslucentBackground);
    frame.versionType->setText(
        ScreenLockService::GetInstance()->isPrf() ? QStringLiteral("普通版") : QStringLiteral("专业版"));
    frame.versionId->setText(ScreenLockService::GetInstance()->latestVersionKey());

    auto field = [this](const QString &name) {
        auto *edit = new QLineEdit(frame.panel);
        edit->setObjectName(name);
        edit->addAction(
            QIcon(QStringLiteral(":/resource/image/mainWindow/passwordChangingIcon.png")), QLineEdit::LeadingPosition);
        QFont font = edit->font();
        font.setPointSize(11);
        edit->setFont(font);
        edit->installEventFilter(this);
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        connect(edit, &QLineEdit::editingFinished, this, &PasswordChangingView::on_passwordEdittingFinished);
        connect(edit, &QLineEdit::textEdited, this, &PasswordChangingView::on_passwordEditting);
        frame.form->addWidget(edit);
        return edit;
    };
    lineEdit_originPassword = field(QStringLiteral("lineEdit_originPassword"));
    lineEdit_newPassword = field(QStringLiteral("lineEdit_newPassword"));
    lineEdit_resetPassword = field(QStringLiteral("lineEdit_resetPassword"));

    auto *tipRow = new QHBoxLayout;
    label_PasswordResetPic = new QLabel(frame.panel);
    label_PasswordResetPic->setObjectName(QStringLiteral("label_PasswordResetPic"));
    label_PasswordResetPic->setPixmap(QPixmap(QStringLiteral(":/resource/image/login/LoginTip.png")));
    label_PasswordResetPic->hide();
    label_PasswordResetTip = new QLabel(QStringLiteral("密码格式不规范"), frame.panel);
    label_PasswordResetTip->setObjectName(QStringLiteral("label_PasswordResetTip"));
    label_PasswordResetTip->setWordWrap(true);
    label_PasswordResetTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_PasswordResetTip->setTextFormat(Qt::PlainText);
    label_PasswordResetTip->hide();
    tipRow->addWidget(label_PasswordResetPic);
    tipRow->addWidget(label_PasswordResetTip, 1);
    frame.form->addLayout(tipRow);
    pushButton_save = new QPushButton(QStringLiteral("保存"), frame.panel);
    pushButton_save->setObjectName(QStringLiteral("pushButton_save"));
    pushButton_save->setDefault(false);
    pushButton_save->setAutoDefault(false);
    pushButton_save->setStyleSheet(checkWindowButtonStyle());
    frame.form->addWidget(pushButton_save);

    for (QLineEdit *edit : { lineEdit_originPassword, lineEdit_newPassword, lineEdit_resetPassword })
        showHint(edit);
    connect(pushButton_save, &QPushButton::clicked, this, &PasswordChangingView::on_pushButton_save_clicked);
    connect(frame.closeButton, &QPushButton::clicked, this, &PasswordChangingView::on_pushButton_close_clicked);
}

PasswordChangingView::~PasswordChangingView() = default;

QString PasswordChangingView::hintOf(QLineEdit *edit) const
{
    if (edit == lineEdit_originPassword)
        return kOriginHint;
    if (edit == lineEdit_newPassword)
        return kNewHint;
    return kRepeatHint;
}

void PasswordChangingView::showHint(QLineEdit *edit)
{
    edit->setEchoMode(QLineEdit::Normal);
    edit->setText(hintOf(edit));
    edit->setStyleSheet(hintStyle());
}

QString PasswordChangingView::tipText() const
{
    return label_PasswordResetTip->isHidden() ? QString() : label_PasswordResetTip->text();
}

bool PasswordChangingView::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit != nullptr
        && (edit == lineEdit_originPassword || edit == lineEdit_newPassword || edit == lineEdit_resetPassword)) {
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn)
            && edit->text() == hintOf(edit)) {
            edit->clear();
            edit->setEchoMode(QLineEdit::Password);
            edit->setStyleSheet(inputStyle());
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Escape)
                return true;
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && edit == lineEdit_resetPassword) {
                on_pushButton_save_clicked();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void PasswordChangingView::on_passwordEditting()
{
    showPasswordResettingTip(QString(), false);
}

void PasswordChangingView::on_passwordEdittingFinished()
{
    auto *edit = qobject_cast<QLineEdit *>(sender());
    if (edit != nullptr && edit->text().isEmpty())
        showHint(edit);
}

void PasswordChangingView::on_pushButton_close_clicked()
{
    close();
}

bool PasswordChangingView::checkOriginPassword(const QString &password)
{
    return PasswordService::GetInstance()->checkPassword(password);
}

void PasswordChangingView::showPasswordResettingTip(const QString &tip, bool failed)
{
    qCDebug(lcPasswordChange).noquote() << "PasswordChangingView:showPasswordResettingTip:" << tip;
    label_PasswordResetTip->setText(tip);
    label_PasswordResetTip->show();
    label_PasswordResetTip->setStyleSheet(failed ? QStringLiteral("color:red") : QStringLiteral("color:green"));
    label_PasswordResetPic->setVisible(failed);
}

void PasswordChangingView::on_pushButton_save_clicked()
{
    if (lineEdit_originPassword->text() == kOriginHint) {
        showPasswordResettingTip(QStringLiteral("请输入原始密码"), true);
        return;
    }
    if (lineEdit_newPassword->text() == kNewHint) {
        showPasswordResettingTip(QStringLiteral("请输入新密码"), true);
        return;
    }
    const QString newPassword = lineEdit_newPassword->text();
    if (!meetsPolicy(newPassword)) {
        showPasswordResettingTip(QStringLiteral("密码由8-15位数字，大/小写字母，特殊字符任意三种组成"), true);
        return;
    }
    if (newPassword != lineEdit_resetPassword->text()) {
        showPasswordResettingTip(QStringLiteral("两次输入的密码不相符"), true);
        return;
    }
    if (!checkOriginPassword(lineEdit_originPassword->text())) {
        qCInfo(lcPasswordChange) << "check origin password through MD5: error";
        showPasswordResettingTip(QStringLiteral("原始密码输入错误"), true);
        return;
    }
    qCInfo(lcPasswordChange) << "check origin password through MD5: correct";
    showPasswordResettingTip(QStringLiteral("保存中..."), false);

    TSTradingUserInfoUpdateField request {};
    TSTradingUserInfoUpdateReplyField reply {};
    const TSTradingUserInfoField &user = VexBusinessData::GetInstance()->GetLoginAccount();
    RecordText::fill(request.UserName, user.UserName);
    request.tradingUserInfo = user;
    std::memset(request.tradingUserInfo.Password, 0, sizeof request.tradingUserInfo.Password);
    QByteArray utf8 = newPassword.toUtf8();
    RecordText::fill(request.tradingUserInfo.Password, utf8.constData(), std::size_t(utf8.size()), 63);
    VexBizLogic::GetInstance()->traderUserUpdatingReq(request, reply);
    // The request held the new password in clear; nothing keeps it beyond the call.
    std::memset(request.tradingUserInfo.Password, 0, sizeof request.tradingUserInfo.Password);
    wipeSecret(utf8);

    if (reply.RetCode == 0) {
        showPasswordResettingTip(QStringLiteral("保存成功"), false);
        PasswordService::GetInstance()->setPassword(newPassword);
        QTimer::singleShot(1000, this, &PasswordChangingView::close);
    } else {
        showPasswordResettingTip(
            QStringLiteral("修改失败:%1 %2").arg(reply.RetCode).arg(RecordText::toQString(reply.RetErrorInfo)), true);
    }
}

void PasswordChangingView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && frame.startsDrag(event->pos())) {
        dragging = true;
        pressPos = event->pos();
    }
    QMainWindow::mousePressEvent(event);
}

void PasswordChangingView::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPos() - pressPos);
    QMainWindow::mouseMoveEvent(event);
}

void PasswordChangingView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
    QMainWindow::mouseReleaseEvent(event);
}
