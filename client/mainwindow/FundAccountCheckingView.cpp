/*
 * Lets the user pick a fund account, enter its password and have it checked by a blocking login
 * request, with the outcome shown in a tip line. The constructor builds the form inside the shared
 * frame and wires the signals. A click on the button or Enter in the password field both lead to
 * on_pushButton_check_clicked(), which fills the request, sends it and turns the reply into a tip.
 * Editing the password blanks the tip again. As the window has no system frame, its mouse handlers
 * move it.
 */
#include "FundAccountCheckingView.h"

#include "lock/PasswordService.h"

#include <RecordText.h>
#include <RecordTextQt.h>
#include <TradeRecords.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <cstring>

Q_LOGGING_CATEGORY(lcFundCheck, "vex.client.fundcheck")

const QString FundAccountCheckingView::Placeholder = QStringLiteral("zqxjkv");

FundAccountCheckingView::FundAccountCheckingView(QWidget *parent)
    : QMainWindow(parent)
{
    // Comes first: the widgets below are made on frame.panel and laid out in frame.form, which are
    // null until build() has run.
    frame.build(this, QStringLiteral("账号校验"));
    setWindowTitle(QStringLiteral("MainWindow"));
    setWindowFlag(Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("fundAccountCheckingView"));
    // The panels have rounded outer corners; without a translucent window the corner areas would
    // be filled in.
    setAttribute(Qt::WA_TranslucentBackground);
    frame.versionType->hide();
    frame.versionId->hide();

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(12);
    auto *accountLabel = new QLabel(QStringLiteral("资金帐号："), frame.panel);
    accountLabel->setObjectName(QStringLiteral("label_2"));
    comboBox_jiaoyizhanghao = new QComboBox(frame.panel);
    comboBox_jiaoyizhanghao->setObjectName(QStringLiteral("comboBox_jiaoyizhanghao"));
    comboBox_jiaoyizhanghao->setMinimumHeight(30);
    comboBox_jiaoyizhanghao->setStyleSheet(QStringLiteral(
        "QComboBox { background: white; color: #333333; } QComboBox QAbstractItemView { background: white; "
        "color: #333333; } QComboBox QAbstractItemView::item { min-height: 30px; }"));
    auto *passwordLabel = new QLabel(QStringLiteral("密码："), frame.panel);
    passwordLabel->setObjectName(QStringLiteral("label_3"));
    lineEdit_checkingPwd = new QLineEdit(frame.panel);
    lineEdit_checkingPwd->setObjectName(QStringLiteral("lineEdit_checkingPwd"));
    lineEdit_checkingPwd->setEchoMode(QLineEdit::Password);
    lineEdit_checkingPwd->setStyleSheet(checkWindowFieldStyle() + QStringLiteral("color:black;"));
    grid->addWidget(accountLabel, 0, 0);
    grid->addWidget(comboBox_jiaoyizhanghao, 0, 1);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(lineEdit_checkingPwd, 1, 1);
    frame.form->addLayout(grid);
    auto *tipRow = new QHBoxLayout;
    label_PasswordCheckingPic = new QLabel(frame.panel);
    label_PasswordCheckingPic->setObjectName(QStringLiteral("label_PasswordCheckingPic"));
    label_PasswordCheckingTip = new QLabel(QStringLiteral("密码格式不规范"), frame.panel);
    label_PasswordCheckingTip->setObjectName(QStringLiteral("label_PasswordCheckingTip"));
    // The tip can carry error text from the reply. As plain text, any markup in it is shown
    // literally and not rendered.
    label_PasswordCheckingTip->setTextFormat(Qt::PlainText);
    tipRow->addWidget(label_PasswordCheckingPic);
    tipRow->addWidget(label_PasswordCheckingTip, 1);
    frame.form->addLayout(tipRow);
    pushButton_check = new QPushButton(QStringLiteral("校验"), frame.panel);
    pushButton_check->setObjectName(QStringLiteral("pushButton_check"));
    pushButton_check->setDefault(false);
    pushButton_check->setAutoDefault(false);
    pushButton_check->setStyleSheet(checkWindowButtonStyle());
    frame.form->addWidget(pushButton_check);

    QFont font = lineEdit_checkingPwd->font();
    font.setPointSize(11);
    lineEdit_checkingPwd->setFont(font);
    // The filter sees a key before the line edit does, which lets Enter and Escape be handled here
    // without a subclass.
    lineEdit_checkingPwd->installEventFilter(this);
    // With input methods off, keystrokes arrive directly and no composition window opens over the
    // password.
    lineEdit_checkingPwd->setAttribute(Qt::WA_InputMethodEnabled, false);
    // textEdited is sent for user input alone, not for setText() or clear(), so filling in the
    // placeholder does not touch the tip.
    connect(lineEdit_checkingPwd, &QLineEdit::textEdited, this, &FundAccountCheckingView::on_passwordEditting);

    label_PasswordCheckingPic->setPixmap(QPixmap(QStringLiteral(":/resource/image/login/LoginTip.png")));
    // Replaces the label's initial text with an empty one and hides the warning picture, so the
    // window opens without a complaint.
    showPasswordCheckingResult(QString(), false);
    label_PasswordCheckingTip->setWordWrap(true);

    comboBox_jiaoyizhanghao->addItems(VexBusinessData::GetInstance()->GetAllFundAccounts());
    comboBox_jiaoyizhanghao->setView(new QListView(comboBox_jiaoyizhanghao));
    // Alignment is a per-item role, so it has to be set after the accounts were added.
    for (int i = 0; i < comboBox_jiaoyizhanghao->count(); ++i)
        comboBox_jiaoyizhanghao->setItemData(i, int(Qt::AlignLeft | Qt::AlignVCenter), Qt::TextAlignmentRole);
    lineEdit_checkingPwd->setText(Placeholder);

    connect(pushButton_check, &QPushButton::clicked, this, &FundAccountCheckingView::on_pushButton_check_clicked);
    connect(frame.closeButton, &QPushButton::clicked, this, &FundAccountCheckingView::on_pushButton_close_clicked);
}

FundAccountCheckingView::~FundAccountCheckingView() = default;

void FundAccountCheckingView::selectFundAccount(const QString &account)
{
    // The match is exact and case-sensitive. For an account not in the list findText gives -1 and
    // the current choice stays.
    const int index = comboBox_jiaoyizhanghao->findText(account, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        comboBox_jiaoyizhanghao->setCurrentIndex(index);
}

QString FundAccountCheckingView::tipText() const
{
    // isHidden() looks at the label's own state; isVisible() would also be false whenever the
    // window itself is not shown, and the tip would seem empty.
    return label_PasswordCheckingTip->isHidden() ? QString() : label_PasswordCheckingTip->text();
}

// Shows one tip: red with the warning picture for a failure, green without it otherwise. An empty
// text leaves the label shown but blank.
void FundAccountCheckingView::showPasswordCheckingResult(const QString &strTip, bool bPasswordFailed)
{
    qCDebug(lcFundCheck).noquote() << strTip;
    label_PasswordCheckingTip->setText(strTip);
    label_PasswordCheckingTip->show();
    label_PasswordCheckingTip->setStyleSheet(
        bPasswordFailed ? QStringLiteral("color:red") : QStringLiteral("color:green"));
    label_PasswordCheckingPic->setVisible(bPasswordFailed);
}

void FundAccountCheckingView::on_passwordEditting()
{
    showPasswordCheckingResult(QString(), false);
}

// Runs one check from start to end on the calling thread; the reply is filled when FunAccReq()
// returns, so no later callback is needed. An empty field is refused before any request is built.
void FundAccountCheckingView::on_pushButton_check_clicked()
{
    if (lineEdit_checkingPwd->text().isEmpty()) {
        showPasswordCheckingResult(QStringLiteral("密码为空"), true);
        return;
    }
    showPasswordCheckingResult(QStringLiteral("校验中..."), false);

    // Value-initialised, so fields that are not filled in below go out as zeros.
    TSFundAccLoginField request {};
    TSFundAccLoginReplyField reply {};
    RecordText::fill(request.UserName, VexBusinessData::GetInstance()->GetLoginAccount().UserName);
    const QByteArray account = comboBox_jiaoyizhanghao->currentText().toUtf8();
    // The sizes passed are UTF-8 byte counts, not character counts, which matters for text outside
    // ASCII.
    RecordText::fill(request.FundAccount, account.constData(), std::size_t(account.size()), 63);
    // An untouched field still holds the placeholder; an empty password is sent in its place.
    QByteArray password
        = lineEdit_checkingPwd->text() == Placeholder ? QByteArray() : lineEdit_checkingPwd->text().toUtf8();
    RecordText::fill(request.PassWord, password.constData(), std::size_t(password.size()), 63);
    const QByteArray seq = QByteArray::number(qulonglong(VexComUtils::GetInstance()->GetClientSeqID()));
    RecordText::fill(request.clientSeqId, seq.constData(), std::size_t(seq.size()), 31);
    VexBizLogic::GetInstance()->FunAccReq(request, reply);
    std::memset(request.PassWord, 0, sizeof request.PassWord);
    // Comes before the reply is examined, so that the accepted and the rejected path both pass
    // through it.
    wipeSecret(password);

    if (reply.RetCode != 0) {
        // The reply's text is put in by the last arg(), so a percent sign followed by a digit
        // inside it is not mistaken for a place marker.
        showPasswordCheckingResult(QStringLiteral("资金账户验证失败。错误代码：%1；错误信息：%2。")
                                       .arg(reply.RetCode)
                                       .arg(RecordText::toQString(reply.RetErrorInfo)),
            true);
        // The typed password stays in the field, ready to be corrected.
        lineEdit_checkingPwd->setFocus();
        return;
    }
    showPasswordCheckingResult(QStringLiteral("校验成功"), false);
}

void FundAccountCheckingView::on_pushButton_close_clicked()
{
    // close() hides the window but does not delete it, as WA_DeleteOnClose is not set here; the
    // field is therefore emptied first.
    lineEdit_checkingPwd->clear();
    label_PasswordCheckingPic->setPixmap(QPixmap(QStringLiteral(":/resource/image/login/LoginTip.png")));
    label_PasswordCheckingPic->hide();
    label_PasswordCheckingTip->hide();
    close();
}

bool FundAccountCheckingView::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true ends the key's way here: Escape is swallowed, and Enter on the main block or
    // the keypad runs the check and never reaches the line edit.
    if (watched == lineEdit_checkingPwd && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape)
            return true;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            on_pushButton_check_clicked();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void FundAccountCheckingView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && frame.startsDrag(event->pos())) {
        dragging = true;
        // Kept in window coordinates. The window is frameless, so its top-left corner is also the
        // origin of these positions.
        pressPos = event->pos();
    }
    QMainWindow::mousePressEvent(event);
}

void FundAccountCheckingView::mouseMoveEvent(QMouseEvent *event)
{
    // With the press at (100, 50) and the cursor now at global (500, 300), the window goes to
    // (400, 250), keeping the same point under the cursor. The button test stops a drag whose
    // release was not seen.
    if (dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPos() - pressPos);
    QMainWindow::mouseMoveEvent(event);
}

void FundAccountCheckingView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
    QMainWindow::mouseReleaseEvent(event);
}
