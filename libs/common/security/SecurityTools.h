#pragma once

#include "VexCommonGlobal.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QReadWriteLock>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class QCompleter;
class QLineEdit;
class SecurityInfoDegelate;
class SecurityTool;

// The process-wide security look-up. Its thread waits once for the store's security list, builds a code index
// and a pinyin index from it and ends; every registered line edit then gets up to 20 candidates per keystroke,
// by code prefix or by pinyin initials, filtered by the edit's policy (SecurityTool) and stocks first.
//
// Obtain it through TransationBackstage::securityTools(). Registration and the completer reactions run on the
// GUI thread; look-ups never wait for the builder (a busy index gives an empty list for that keystroke).
class VEXCOMMON_EXPORT SecurityTools : public QThread
{
    Q_OBJECT

public:
    static constexpr int kCandidateLimit = 20;

    // The code an edit of the look-up shows, also when a whole candidate stands in it ("600036.101",
    // "pfyh.600036.101").
    static QString codeInEdit(const QString &text);

    explicit SecurityTools(QObject *parent = nullptr);
    // `pollIntervalMs`: how long to wait between two reads of a still empty security list.
    SecurityTools(int pollIntervalMs, QObject *parent);
    ~SecurityTools() override;

    void setLineEditForSecurityCode(QLineEdit *edit, SecurityTool *tool);
    void setLineEditForSecurityCodeActive(QLineEdit *edit, bool active);

    // The final candidate list of one keystroke (what the popup shows): stocks first, then the others in the
    // order found; `policy` may be null (no filtering). Empty while the index is being swapped in.
    QStringList candidates(const QString &text, SecurityTool *policy);
    // Registered edits, for the owner's bookkeeping and tests.
    bool isRegistered(QLineEdit *edit) const;

signals:
    void sigSecurityInitFinished();

protected:
    void run() override;

private slots:
    void slotHighLighted(QString text);
    void slotActivited(QString text);
    void slotTextEdited(QString text);
    void slotTextChanged(QString text);
    void slotEnterPressed();

private:
    using Buckets = QHash<QString, QMap<QString, QStringList>>;

    void setCompleterList(QLineEdit *edit, const QString &text);
    // Row of the final list to preselect for an input of four or more characters, or -1.
    int preselectRow(const QStringList &list, const QString &text, SecurityTool *policy) const;
    QLineEdit *senderEdit() const;
    SecurityTool *policyOf(QLineEdit *edit) const;

    Buckets codeIndex;
    Buckets pinyinIndex;
    QMap<QLineEdit *, QPointer<SecurityTool>> lineEditTools;
    QReadWriteLock indexLock;
    std::atomic<bool> running { true };
    QMutex wakeMutex;
    QWaitCondition wake;
    int pollIntervalMs;
    SecurityInfoDegelate *delegate = nullptr;
};
