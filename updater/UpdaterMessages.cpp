#include "UpdaterMessages.h"

#include <QDebug>

namespace updater {

namespace {

MessageHook &hook()
{
    static MessageHook installed;
    return installed;
}

} // namespace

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
