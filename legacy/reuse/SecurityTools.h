#pragma once

#include "LegacyRecords.h"
#include "VexReuseGlobal.h"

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
class QStringListModel;
class SecurityInfoDegelate;
class SecurityTool;

// The security look-up behind the views' code fields. Its thread loads every security from the store once
// (asking again each second while the store has none), builds a two-level index of the codes' first one and two
// characters and swaps it in under a write lock. Registered line edits accept digits only and share one
// completer that offers at most 20 identifiers ("code.market") starting with what was typed; picking one leaves
// the bare code in the edit and the edit's policy announces the whole identifier. Everything but the loading
// runs on the GUI thread, which only ever tries the index lock and never waits for it.
class VEXREUSE_EXPORT SecurityTools : public QThread
{
    Q_OBJECT

public:
    explicit SecurityTools(QObject *parent = nullptr);
    // Stops a loader that is still waiting and waits for the thread.
    ~SecurityTools() override;

    // Registering an edit again replaces its policy and leaves one connection.
    void setLineEditForSecurityCode(QLineEdit *edit, SecurityTool *tool);
    // For a registered edit only: false stops the look-up for its typing, true starts it again.
    void setLineEditForSecurityCodeActive(QLineEdit *edit, bool active);

    // Asks the loader to end and waits at most `ms`; true when the thread has ended.
    bool stop(unsigned long ms);
    bool isIndexReady() const { return indexReady.load(); }
    QCompleter *sharedCompleter() const { return completer; }

    // How long the loader waits before each request to the store (1000 ms); for tests.
    static void setRetryInterval(int ms);

public slots:
    void slotTextChanged(QString text);

protected:
    void run() override;

private:
    void setCompleterList(QLineEdit *edit, const QString &text);
    void connectEdit(QLineEdit *edit);
    void disconnectEdit(QLineEdit *edit);

    QHash<QString, QHash<QString, QStringList>> codeIndex;
    QMap<QLineEdit *, QPointer<SecurityTool>> editTools;
    QReadWriteLock indexLock;
    QCompleter *completer = nullptr;
    QStringListModel *model = nullptr;
    SecurityInfoDegelate *delegate = nullptr;
    std::atomic<bool> running { true };
    std::atomic<bool> indexReady { false };
    QMutex waitMutex;
    QWaitCondition wake;
};
