#include "KickedOffDialog.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

const char kStyle[] = R"(
#titleWidget { border: 1px solid #979797; border-top-left-radius: 10px; border-top-right-radius: 10px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #F3F3F3, stop:1 #E0E0E0); }
#contentWidget { background: white; border: 1px solid #979797; border-bottom-left-radius: 10px;
    border-bottom-right-radius: 10px; }
#label_erroTip { font-size: 14px; color: #3C3C3C; font-family: "宋体"; }
#titleLable { font-size: 16px; color: #3B3B3B; font-family: "宋体"; }
#btnOK { border: 2px solid #E01322; border-radius: 17px; color: #DC0C1B; background: white; }
#btnOK:hover, #btnOK:pressed, #btnOK:focus { border: none; color: white;
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #DC0C1B, stop:1 #FF7A67); }
)";

} // namespace

KickedOffDialog::KickedOffDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("KickedOffDialog"));
    setFixedSize(420, 260);
    setWindowFlags(Qt::Tool | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);

    auto *title = new QWidget(this);
    title->setObjectName(QStringLiteral("titleWidget"));
    title->setGeometry(0, 0, 420, 40);
    title->setFixedHeight(40);
    auto *icon = new QToolButton(title);
    icon->setObjectName(QStringLiteral("toolButton_error"));
    icon->setIcon(QIcon(QStringLiteral(":/resource/image/screenLockDialog/errorTip.png")));
    icon->setGeometry(10, 8, 24, 24);
    auto *titleText = new QLabel(QStringLiteral("HalvaneKal 专业投资交易系统"), title);
    titleText->setObjectName(QStringLiteral("titleLable"));
    titleText->setGeometry(40, 8, 370, 24);

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("contentWidget"));
    content->setGeometry(0, 40, 420, 220);
    tipLabel = new QLabel(QStringLiteral("该用户在其它位置登陆！当前用户下线！"), content);
    tipLabel->setObjectName(QStringLiteral("label_erroTip"));
    tipLabel->setAlignment(Qt::AlignCenter);
    tipLabel->setMaximumHeight(20);
    tipLabel->setGeometry(10, 60, 400, 20);
    auto *ok = new QPushButton(QStringLiteral("确定"), content);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setFixedSize(130, 35);
    QFont font = ok->font();
    font.setPointSize(16);
    ok->setFont(font);
    ok->move((420 - 130) / 2, 140);

    setStyleSheet(QString::fromUtf8(kStyle));
    QMetaObject::connectSlotsByName(this);
}

void KickedOffDialog::setTipText(const QString &text)
{
    tipLabel->setText(text);
}

QString KickedOffDialog::tipText() const
{
    return tipLabel->text();
}

void KickedOffDialog::on_btnOK_clicked()
{
    accept();
}
