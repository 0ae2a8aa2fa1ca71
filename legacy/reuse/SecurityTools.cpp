/*
 * Proposes securities for a typed code: a loader thread fills the index once, and each text change
 * in a connected edit then turns it into candidates for the shared completer. Text without a dot
 * starts a look-up; text with one counts as a pick, is cut to the bare code and announced through
 * the edit's tool. The two threads share the index under the read-write lock, while the mutex and
 * wait condition serve only to pause and stop the loader.
 */
#include "SecurityTools.h"

#include "LegacyBusinessData.h"
#include "LegacyText.h"
#include "SecurityInfoDegelate.h"
#include "SecurityTool.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QRegExpValidator>
#include <QStringListModel>

Q_DECLARE_LOGGING_CATEGORY(lcReuseSecurity)

namespace {

constexpr int kMaxCandidates = 20;
std::atomic<int> retryIntervalMs { 1000 };

} // namespace

SecurityTools::SecurityTools(QObject *parent)
    : QThread(parent)
{
    completer = new QCompleter(this);
    model = new QStringListModel(this);
    completer->setModel(model);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    delegate = new SecurityInfoDegelate(this);
    QAbstractItemView *popup = completer->popup();
    popup->setItemDelegate(delegate);
    popup->setMaximumHeight(150);
    popup->setObjectName(QStringLiteral("completerPopupView"));
    popup->setStyleSheet(QStringLiteral("#completerPopupView{background-color:#313151;}"));
    start(QThread::InheritPriority);
}

SecurityTools::~SecurityTools()
{
    // ULONG_MAX means no time limit: the members run() uses must not be destroyed while it is
    // still running.
    stop(ULONG_MAX);
}

void SecurityTools::setRetryInterval(int ms)
{
    // The floor of 1 keeps zero from making the loader spin and a negative value from becoming a
    // huge unsigned wait.
    retryIntervalMs = ms > 0 ? ms : 1;
}

bool SecurityTools::stop(unsigned long ms)
{
    {
        // Clearing the flag under the mutex keeps it from falling between the loader's check and
        // its wait, where the wake-up would be lost.
        QMutexLocker lock(&waitMutex);
        running = false;
        wake.wakeAll();
    }
    return wait(ms);
}

void SecurityTools::run()
{
    QList<TCSecurityInfo> list;
    {
        QMutexLocker lock(&waitMutex);
        while (running && list.isEmpty()) {
            wake.wait(&waitMutex, static_cast<unsigned long>(retryIntervalMs.load()));
            if (!running)
                break;
            // Released during the store read, so stop() can clear the flag without waiting for
            // that read to finish.
            lock.unlock();
            LegacyBusinessData::GetInstance()->GetSecurityInfo(list);
            lock.relock();
        }
    }
    if (list.isEmpty())
        return;

    QHash<QString, QHash<QString, QStringList>> index;
    for (const TCSecurityInfo &info : qAsConst(list)) {
        const QString code = legacy::text(info.StockCode);
        if (code.isEmpty())
            continue;
        const QString id = code + QLatin1Char('.') + QString::number(static_cast<uint32_t>(info.MarketCode));
        // For example, 600001.101 is filed under "6" and then "60".
        index[code.left(1)][code.left(2)].append(id);
    }
    {
        QWriteLocker lock(&indexLock);
        // Only a swap happens under the lock; the index was built outside it, so look-ups that
        // fail to get the lock are few.
        codeIndex.swap(index);
    }
    // Ready only once the index can be read: the edits never wait for the lock, so a look-up made while it was
    // still held would offer nothing.
    indexReady = true;
    qCDebug(lcReuseSecurity) << "SecurityTools: indexed" << list.size() << "securities";
}

void SecurityTools::connectEdit(QLineEdit *edit)
{
    // UniqueConnection makes a repeated call harmless: one edit never triggers two look-ups per
    // change.
    connect(edit, &QLineEdit::textChanged, this, &SecurityTools::slotTextChanged, Qt::UniqueConnection);
}

void SecurityTools::disconnectEdit(QLineEdit *edit)
{
    disconnect(edit, &QLineEdit::textChanged, this, &SecurityTools::slotTextChanged);
}

void SecurityTools::setLineEditForSecurityCode(QLineEdit *edit, SecurityTool *tool)
{
    if (!edit)
        return;
    edit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^(\\d+)$")), this));
    edit->setCompleter(completer);
    if (!editTools.contains(edit)) {
        // A registration never outlives its edit: an edit made later at the same address is a stranger.
        connect(edit, &QObject::destroyed, this, [this, edit] { editTools.remove(edit); });
    }
    // The map does not own the tool. Once the tool is deleted the entry reads null, and the edit
    // carries on without filter or announcement.
    editTools.insert(edit, tool);
    connectEdit(edit);
}

void SecurityTools::setLineEditForSecurityCodeActive(QLineEdit *edit, bool active)
{
    if (!editTools.contains(edit))
        return;
    if (active)
        connectEdit(edit);
    else
        disconnectEdit(edit);
}

void SecurityTools::slotTextChanged(QString text)
{
    auto *edit = qobject_cast<QLineEdit *>(sender());
    if (!edit)
        return;
    // The validator keeps a typed dot out, but it does not check text set by code, which is how
    // the completer's pick arrives here.
    if (!text.contains(QLatin1Char('.'))) {
        if (editTools.contains(edit))
            setCompleterList(edit, text);
        return;
    }
    // The completer wrote a chosen identifier: keep the bare code, announce the whole identifier, and do not
    // start a new look-up for the code written back.
    disconnectEdit(edit);
    const QStringList parts = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (!parts.isEmpty()) {
        edit->setText(parts.first());
        const auto registered = editTools.constFind(edit);
        if (registered != editTools.constEnd() && registered.value())
            emit registered.value()->securityChanged(text);
    }
    connectEdit(edit);
}

// One character takes up to 20 ids from the first group the hash yields, two characters take them
// from their own group, and longer text is matched by prefix within that group. If the lock cannot
// be had, the list stays empty and replaces the previous candidates.
void SecurityTools::setCompleterList(QLineEdit *edit, const QString &text)
{
    QStringList candidates;
    if (indexLock.tryLockForRead()) {
        const auto first = text.isEmpty() ? codeIndex.constEnd() : codeIndex.constFind(text.left(1));
        if (first != codeIndex.constEnd() && !first->isEmpty()) {
            if (text.size() == 1) {
                candidates = first->constBegin()->mid(0, kMaxCandidates);
            } else {
                const auto group = first->constFind(text.left(2));
                if (group != first->constEnd()) {
                    if (text.size() == 2) {
                        candidates = group->mid(0, kMaxCandidates);
                    } else {
                        // At most five characters are compared: for 600001 the prefix is 60000, so
                        // 600002.101 is collected too, and the completion prefix set below narrows
                        // the pop-up to 600001.
                        const int width = qMin(text.size(), 5);
                        const QString prefix = text.left(width);
                        for (const QString &id : *group) {
                            if (id.left(width) == prefix) {
                                candidates.append(id);
                                if (candidates.size() == kMaxCandidates)
                                    break;
                            }
                        }
                    }
                }
            }
        }
        const auto registered = editTools.constFind(edit);
        const SecurityTool *tool = registered != editTools.constEnd() ? registered.value().data() : nullptr;
        if (tool) {
            LegacyBusinessData *store = LegacyBusinessData::GetInstance();
            // Walked backwards so that a removal does not shift the ids still to be checked. An id
            // the store cannot find stays in, and refused ones are not replaced, so fewer than 20
            // may remain.
            for (int i = candidates.size() - 1; i >= 0; --i) {
                TCSecurityInfo info {};
                if (store->GetSecurityInfoByID(candidates.at(i), info) > 0 && !tool->filter(info))
                    candidates.removeAt(i);
            }
        }
        indexLock.unlock();
    }

    model->setStringList(candidates);
    completer->setModel(model);
    completer->popup()->setItemDelegate(delegate);
    edit->setCompleter(completer);
    completer->setCompletionPrefix(text);
    // Only a sole match for a six-character code is preselected; with 000001.101 and 000001.102
    // both listed the count is 2 and the choice is left to the user.
    if (completer->completionCount() == 1 && text.size() == 6)
        completer->popup()->setCurrentIndex(completer->completionModel()->index(0, 0));
}
