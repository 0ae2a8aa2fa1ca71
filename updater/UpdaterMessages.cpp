#include "UpdaterMessages.h"

#include <QDebug>

namespace updater {

namespace {

MessageHook &hook()
{
    static MessageHook installed;
    return installed;
}

QuestionHook &questionHook()
{
    static QuestionHook installed;
    return installed;
}

} // namespace

void setQuestionHook(QuestionHook h)
{
    questionHook() = std::move(h);
}

bool askMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    qDebug().noquote() << "question box:" << text;
    if (questionHook())
        return questionHook()({ icon, title, text });
    if (qEnvironmentVariableIntValue("HALVANE_UPDATER_UNATTENDED") == 1)
        return false;
    QMessageBox box(icon, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    return box.exec() == QMessageBox::Ok;
}

void setMessageHook(MessageHook h)
{
    hook() = std::move(h);
}

void showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    qDebug().noquote() << "message box:" << text;
    if (hook()) {
        hook()({ icon, title, text });
        return;
    }
    if (qEnvironmentVariableIntValue("HALVANE_UPDATER_UNATTENDED") == 1)
        return;
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace updater
