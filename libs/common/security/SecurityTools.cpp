/*
 * Gives security code edits completion from two indexes held in memory. A worker thread polls the
 * store until it has securities, then builds the code index and the pinyin index and swaps each in
 * under the write lock. On the GUI thread, typing looks up candidates, filters them by the edit's
 * policy and refills the completer's model. The other slots reduce dotted text in the edit to the
 * bare code and tell the policy which security is meant. The policy's remembered symbols keep one
 * candidate from being announced twice in a row.
 */
#include "SecurityTools.h"

#include "SecurityInfoDegelate.h"
#include "SecurityTool.h"
#include "internal/SecurityIndex.h"

#include <RecordTextQt.h>
#include <VexBusinessData.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QMutexLocker>
#include <QReadLocker>
#include <QRegExpValidator>
#include <QStringListModel>
#include <QWriteLocker>

#include <algorithm>
#include <cstring>

namespace {

QString recordSubType(const TSMdcSecurityInfoField &record)
{
    return RecordText::toQString(record.SecuritySubType);
}

// The fund of a Shanghai purchase and redemption code: its code with the last "1" turned into "0".
bool fundOfPurchaseCode(const QString &key, TSMdcSecurityInfoField &fund)
{
    const QStringList parts = key.split(QLatin1Char('.'));
    // Expects a key without a pinyin part: "510301.101" looks up "510300.101", while "510300.101"
    // itself is refused.
    if (parts.size() != 2 || parts.at(1) != QLatin1String("101") || !parts.at(0).endsWith(QLatin1Char('1')))
        return false;
    QString code = parts.at(0);
    code[code.size() - 1] = QLatin1Char('0');
    std::memset(&fund, 0, sizeof fund);
    return VexBusinessData::GetInstance()->GetSecurityInfoByID(code + QStringLiteral(".101"), fund) != 0;
}

// The code a candidate puts into the edit: part two of a pinyin candidate, else part one.
QString candidateCode(const QStringList &parts)
{
    return parts.size() == 3 ? parts.at(1) : parts.at(0);
}

} // namespace

QString SecurityTools::codeInEdit(const QString &text)
{
    // Empty parts are dropped, so "600000." and ".600000" both give "600000", and a text of dots
    // alone gives an empty string.
    const QStringList parts = text.trimmed().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : candidateCode(parts);
}

SecurityTools::SecurityTools(QObject *parent)
    : SecurityTools(1000, parent)
{
}

SecurityTools::SecurityTools(int pollInterval, QObject *parent)
    : QThread(parent)
    , pollIntervalMs(pollInterval)
{
    // Started last, because run() may read the interval and the running flag at once.
    start(QThread::InheritPriority);
}

SecurityTools::~SecurityTools()
{
    {
        // The flag changes under the mutex that run() holds between its check and its wait, so the
        // wake-up cannot fall between the two and be lost.
        QMutexLocker lock(&wakeMutex);
        running = false;
        wake.wakeAll();
    }
    // The lock's scope has ended, as the worker must retake the mutex to leave its wait. Joining
    // here keeps the locks and indexes alive until run() has returned.
    wait();
}

void SecurityTools::run()
{
    QList<TSMdcSecurityInfoField> records;
    while (running && records.isEmpty()) {
        {
            QMutexLocker lock(&wakeMutex);
            if (!running)
                break;
            // The wait comes before the query, so the store is first asked about one interval
            // after the start, 1000 ms by default.
            wake.wait(&wakeMutex, static_cast<unsigned long>(pollIntervalMs));
        }
        if (!running)
            break;
        VexBusinessData::GetInstance()->GetSecurityInfo(records);
    }
    // The indexes are swapped in only later, so candidates requested by a receiver of this signal
    // may still come back empty.
    emit sigSecurityInitFinished();

    VexBusinessData *store = VexBusinessData::GetInstance();
    QList<TSMdcSecurityInfoField> expanded;
    expanded.reserve(records.size());
    for (const TSMdcSecurityInfoField &record : qAsConst(records)) {
        expanded.append(record);
        if (static_cast<int>(record.MarketCode) != 101 || record.SecurityType != 3)
            continue;
        const QString code = RecordText::toQString(record.StockCode);
        const QString paired = store->GetEtfPurAndRedSecurityInfo(code);
        if (paired.isEmpty())
            continue;
        // The paired code gets a copy of the fund's record with only StockCode replaced, so the
        // fund can be found under either code.
        TSMdcSecurityInfoField copy = record;
        // The first limit counts characters and the one on the copy counts bytes, since a
        // character may take several bytes in UTF-8.
        const QByteArray bytes = paired.left(15).toUtf8();
        std::memset(copy.StockCode, 0, sizeof copy.StockCode);
        std::memcpy(copy.StockCode, bytes.constData(), static_cast<std::size_t>(qMin(bytes.size(), 15)));
        expanded.append(copy);
    }

    // Each index is built without the lock, which is held just for the swap. The code index goes
    // in first, so codes can be completed while the pinyin index is still being built.
    Buckets codes = SecurityIndex::buildCodeIndex(expanded);
    {
        QWriteLocker lock(&indexLock);
        codeIndex.swap(codes);
    }
    Buckets pinyin = SecurityIndex::buildPinyinIndex(expanded);
    {
        QWriteLocker lock(&indexLock);
        pinyinIndex.swap(pinyin);
    }
}

void SecurityTools::setLineEditForSecurityCode(QLineEdit *edit, SecurityTool *tool)
{
    if (!edit)
        return;
    // A second registration replaces the first, completer and policy relays included.
    if (lineEditTools.contains(edit)) {
        // A policy destroyed in the meantime reads as null here, and its connections are already
        // gone.
        if (SecurityTool *old = lineEditTools.value(edit))
            disconnect(edit, nullptr, old, nullptr);
        // The edit deletes a completer it owns when it is replaced.
        edit->setCompleter(nullptr);
    }

    // The edit owns the completer, which in turn owns the delegate and the model, so all of them
    // go with the edit.
    auto *completer = new QCompleter(edit);
    auto *delegateForPopup = new SecurityInfoDegelate(completer);
    auto *model = new QStringListModel(completer);
    completer->setModel(model);
    // A candidate of three parts has its code in the middle; matching only from the start would
    // hide it when digits are typed.
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->popup()->setItemDelegate(delegateForPopup);
    completer->popup()->setMaximumHeight(150);
    completer->popup()->setObjectName(QStringLiteral("completerPopupView"));

    // A dot cannot be typed, so dotted text in the edit comes from the completer or from a call to
    // setText.
    edit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^([0-9]|[a-z]|[A-Z]){1,6}$")), edit));
    edit->setCompleter(completer);

    // Must be read before the insert, after which every edit would count as known. It keeps the
    // destroyed handler, a lambda that cannot use Qt::UniqueConnection, from being connected
    // twice.
    const bool fresh = !lineEditTools.contains(edit);
    lineEditTools.insert(edit, QPointer<SecurityTool>(tool));

    connect(completer, QOverload<const QString &>::of(&QCompleter::highlighted), this, &SecurityTools::slotHighLighted);
    // Connected ahead of this object's own slot, so on a choice the policy's securityEdited comes
    // before securityChanged.
    if (tool)
        connect(completer, QOverload<const QString &>::of(&QCompleter::activated), tool, &SecurityTool::slotActivited);
    connect(completer, QOverload<const QString &>::of(&QCompleter::activated), this, &SecurityTools::slotActivited);
    // The edit's connections to this object survive a second registration, since only the old
    // policy was disconnected; the unique flag keeps them single.
    connect(edit, &QLineEdit::textEdited, this, &SecurityTools::slotTextEdited, Qt::UniqueConnection);
    connect(edit, &QLineEdit::textChanged, this, &SecurityTools::slotTextChanged, Qt::UniqueConnection);
    if (tool) {
        connect(edit, &QLineEdit::textChanged, tool, &SecurityTool::textChanged);
        connect(edit, &QLineEdit::textEdited, tool, &SecurityTool::textEdited);
    }
    connect(edit, &QLineEdit::editingFinished, this, &SecurityTools::slotEnterPressed, Qt::UniqueConnection);
    if (fresh) {
        // A destroyed edit leaves the table; the pointer is only used as a key here.
        connect(edit, &QObject::destroyed, this, [this, edit] { lineEditTools.remove(edit); });
    }
}

void SecurityTools::setLineEditForSecurityCodeActive(QLineEdit *edit, bool active)
{
    if (!lineEditTools.contains(edit))
        return;
    // While inactive, dotted text stays in the edit as it is and short text no longer clears the
    // policy's symbols. Completion on typing goes on, as it hangs on textEdited.
    if (active)
        connect(edit, &QLineEdit::textChanged, this, &SecurityTools::slotTextChanged, Qt::UniqueConnection);
    else
        disconnect(edit, &QLineEdit::textChanged, this, &SecurityTools::slotTextChanged);
}

bool SecurityTools::isRegistered(QLineEdit *edit) const
{
    return lineEditTools.contains(edit);
}

QLineEdit *SecurityTools::senderEdit() const
{
    QObject *origin = sender();
    // The completer's signals do not carry the edit, so it is reached through the completer's
    // widget. Outside a slot call sender() is null, and so is the result.
    if (auto *completer = qobject_cast<QCompleter *>(origin))
        return qobject_cast<QLineEdit *>(completer->widget());
    return qobject_cast<QLineEdit *>(origin);
}

SecurityTool *SecurityTools::policyOf(QLineEdit *edit) const
{
    // The result is null for an unknown or null edit, and also for a registered one whose policy
    // is gone or was never given.
    const auto found = lineEditTools.constFind(edit);
    return found == lineEditTools.cend() ? nullptr : found.value().data();
}

QStringList SecurityTools::candidates(const QString &text, SecurityTool *policy)
{
    QStringList list;
    // The GUI thread does not wait for the worker: a lookup that meets a swap gives an empty list.
    if (!indexLock.tryLockForRead())
        return list;
    if (!text.isEmpty()) {
        SecurityIndex::Found found;
        const bool hasLetter = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
            return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        });
        if (!hasLetter) {
            SecurityIndex::findCodes(codeIndex, text, kCandidateLimit, found);
            // Text without letters tries the code index first, and the pinyin index only fills up
            // what is left below the limit. A single letter rules the code index out.
            if (found.size() < kCandidateLimit)
                SecurityIndex::findPinyin(pinyinIndex, text, kCandidateLimit, found);
        } else {
            SecurityIndex::findPinyin(pinyinIndex, text, kCandidateLimit, found);
        }
        list = found.order;
    }
    // Released before the store calls and the policy's filter, which need only the copied list, so
    // they do not hold up the worker's swap.
    indexLock.unlock();

    VexBusinessData *store = VexBusinessData::GetInstance();
    if (policy) {
        // Runs backwards so that removeAt does not shift entries still to be visited.
        for (int i = list.size() - 1; i >= 0; --i) {
            const QString key = SecurityIndex::candidateKey(list.at(i));
            TSMdcSecurityInfoField record;
            std::memset(&record, 0, sizeof record);
            if (store->GetSecurityInfoByID(key, record)) {
                if (!policy->filter(record))
                    list.removeAt(i);
                continue;
            }
            TSMdcSecurityInfoField fund;
            if (fundOfPurchaseCode(key, fund) && (static_cast<int>(fund.MarketCode) == 101 || fund.SecurityType == 3)
                && !policy->enableAllEtfCode())
                list.removeAt(i);
        }
    }

    QStringList finalList;
    for (const QString &entry : qAsConst(list)) {
        TSMdcSecurityInfoField record;
        std::memset(&record, 0, sizeof record);
        if (!store->GetSecurityInfoByID(SecurityIndex::candidateKey(entry), record))
            continue;
        // Type 2 goes to the front and the rest to the back. Prepending reverses the order within
        // type 2: with A and B of that type and F of another, A, F, B becomes B, A, F.
        if (record.SecurityType == 2)
            finalList.prepend(entry);
        else
            finalList.append(entry);
    }
    return finalList;
}

// Picks the row to select without the user's doing, or -1 for none. From four characters on, a
// lone candidate wins. Of two candidates one is picked only if the policy's flag is set: the first
// that starts with the text and has sub type "04005", else row 0.
int SecurityTools::preselectRow(const QStringList &list, const QString &text, SecurityTool *policy) const
{
    if (text.size() < 4)
        return -1;
    if (list.size() == 1)
        return 0;
    if (list.size() == 2 && policy && policy->flag()) {
        VexBusinessData *store = VexBusinessData::GetInstance();
        for (int row = 0; row < list.size(); ++row) {
            if (!list.at(row).startsWith(text))
                continue;
            TSMdcSecurityInfoField record;
            std::memset(&record, 0, sizeof record);
            if (store->GetSecurityInfoByID(SecurityIndex::candidateKey(list.at(row)), record)
                && recordSubType(record) == QLatin1String("04005"))
                return row;
        }
        return 0;
    }
    return -1;
}

void SecurityTools::setCompleterList(QLineEdit *edit, const QString &text)
{
    SecurityTool *policy = policyOf(edit);
    const QStringList list = candidates(text, lineEditTools.contains(edit) ? policy : nullptr);
    QCompleter *completer = edit->completer();
    if (!completer)
        return;
    if (auto *model = qobject_cast<QStringListModel *>(completer->model()))
        model->setStringList(list);
    const int row = preselectRow(list, text, policy);
    if (row >= 0) {
        // The row counts among the matches of the current prefix, so the prefix has to be set
        // first.
        completer->setCompletionPrefix(text);
        completer->setCurrentRow(row);
    }
}

void SecurityTools::slotTextEdited(QString text)
{
    auto *edit = senderEdit();
    if (!edit)
        return;
    QCompleter *completer = edit->completer();
    // slotHighLighted rewrites the edit's text, so it is cut off while the model and the current
    // row change; a highlight raised then could replace what the user is typing.
    if (completer)
        disconnect(
            completer, QOverload<const QString &>::of(&QCompleter::highlighted), this, &SecurityTools::slotHighLighted);

    SecurityTool *policy = policyOf(edit);
    if (lineEditTools.contains(edit))
        setCompleterList(edit, text);

    // A preselected candidate is announced while the user types. If "600000.101" is the only match
    // for "6000", both signals go out without a choice being made; typing on to "60000" stays
    // silent, because the symbols already hold that candidate.
    if (text.size() >= 4 && completer && policy) {
        const QStringList list = qobject_cast<QStringListModel *>(completer->model())
            ? static_cast<QStringListModel *>(completer->model())->stringList()
            : QStringList();
        const int row = preselectRow(list, text, policy);
        const QString candidate = row >= 0 ? list.at(row) : QString();
        // A candidate matched further inside is not announced. The comparison minds case, unlike
        // the completer's.
        if (!candidate.isEmpty() && candidate.startsWith(text)) {
            const QString key = SecurityIndex::candidateKey(candidate);
            if (policy->changedSymbol().isEmpty() || policy->changedSymbol() != candidate) {
                policy->changedSymbol() = candidate;
                emit policy->securityChanged(key);
            }
            if (policy->editedSymbol().isEmpty() || policy->editedSymbol() != candidate) {
                policy->editedSymbol() = candidate;
                emit policy->securityEdited(key);
            }
        }
    }
    if (completer)
        connect(completer, QOverload<const QString &>::of(&QCompleter::highlighted), this,
            &SecurityTools::slotHighLighted, Qt::UniqueConnection);
}

void SecurityTools::slotHighLighted(QString text)
{
    auto *completer = qobject_cast<QCompleter *>(sender());
    auto *edit = senderEdit();
    if (!completer || !edit)
        return;
    // Cut off so that a highlight raised while the text is replaced does not enter this slot
    // again.
    disconnect(
        completer, QOverload<const QString &>::of(&QCompleter::highlighted), this, &SecurityTools::slotHighLighted);
    if (text.contains(QLatin1Char('.'))) {
        const QStringList parts = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
        if (!parts.isEmpty()) {
            // setText emits textChanged but not textEdited, so moving through the popup does not
            // rebuild the list under it.
            edit->setText(candidateCode(parts));
            if (SecurityTool *policy = policyOf(edit))
                emit policy->highLighted(parts.size() == 3 ? SecurityIndex::candidateKey(text) : text);
        }
    }
    connect(completer, QOverload<const QString &>::of(&QCompleter::highlighted), this, &SecurityTools::slotHighLighted,
        Qt::UniqueConnection);
}

void SecurityTools::slotActivited(QString text)
{
    auto *edit = senderEdit();
    SecurityTool *policy = policyOf(edit);
    if (!policy || !text.contains(QLatin1Char('.')))
        return;
    const QStringList parts = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return;
    // Choosing a candidate that typing has already announced emits nothing.
    if (!policy->changedSymbol().isEmpty() && policy->changedSymbol() == text)
        return;
    // The whole candidate is remembered, a pinyin part included, because later comparisons use the
    // full text; the signal carries the key for a candidate of three parts.
    policy->changedSymbol() = text;
    emit policy->securityChanged(parts.size() == 3 ? SecurityIndex::candidateKey(text) : text);
}

void SecurityTools::slotTextChanged(QString text)
{
    auto *edit = senderEdit();
    if (!edit || !lineEditTools.contains(edit))
        return;
    SecurityTool *policy = policyOf(edit);
    // Below four characters the remembered symbols are forgotten, so typing the same code again
    // announces it anew.
    if (text.size() < 4 && policy) {
        policy->changedSymbol().clear();
        policy->editedSymbol().clear();
    }
    // This check also ends the recursion: the clear or setText below emits textChanged again, that
    // time without a dot.
    if (!text.contains(QLatin1Char('.')))
        return;
    const QStringList parts = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return;
    // With autoClear the nested textChanged carries empty text and so clears the remembered
    // symbols too.
    if (policy && policy->autoClear())
        edit->clear();
    else if (parts.size() == 3 || parts.size() == 2)
        edit->setText(candidateCode(parts));
}

void SecurityTools::slotEnterPressed()
{
    auto *edit = senderEdit();
    SecurityTool *policy = policyOf(edit);
    if (!edit || !policy)
        return;
    // editingFinished comes on Enter and also on loss of focus. If "6000" is in the edit and the
    // changed symbol is "600000.101", the text is completed to "600000"; without a remembered
    // symbol it stays as typed.
    const QStringList parts = policy->changedSymbol().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return;
    const QString code = candidateCode(parts);
    if (edit->text() == code)
        return;
    // Only this object's slot is cut off during the rewrite; the policy's textChanged relay still
    // fires.
    disconnect(edit, &QLineEdit::textChanged, this, &SecurityTools::slotTextChanged);
    edit->setText(code);
    connect(edit, &QLineEdit::textChanged, this, &SecurityTools::slotTextChanged, Qt::UniqueConnection);
}
