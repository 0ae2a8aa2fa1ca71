#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Every message box of the updater goes through here, so that a test (or an unattended run) sees what the user
// would have seen without a box waiting for a click.
namespace updater {

struct MessageBoxRecord
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// Shows a modal box with one button and returns when it is dismissed. With a hook set the hook is called
// instead; with HALVANE_UPDATER_UNATTENDED=1 in the environment the box is only logged.
void showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text);

using MessageHook = std::function<void(const MessageBoxRecord &)>;
void setMessageHook(MessageHook hook);

// Asks with the buttons OK and Cancel; true for OK. With a hook set the hook answers; with
// HALVANE_UPDATER_UNATTENDED=1 the box is only logged and counts as cancelled, since nobody asked for it.
bool askMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text);

using QuestionHook = std::function<bool(const MessageBoxRecord &)>;
void setQuestionHook(QuestionHook hook);

} // namespace updater
