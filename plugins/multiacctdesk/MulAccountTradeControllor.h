#pragma once

#include "newissue/NspModuleControllor.h"

#include <ModuleController.h>

#include <QPointer>
#include <QStringList>

namespace multiacctdesk {

// The desk's bus endpoint: subscribes the desk's thirteen types and re-emits each delivery on
// MulAccountTradeSignalCenter; every type it does not handle goes on to the chained new-issue endpoint, which
// it creates (id "NewSecuritiesPurchase", same Qt parent). Called on the bus's dispatcher threads; holds no state.
class MulAccountTradeControllor : public ModuleController
{
    Q_OBJECT

public:
    MulAccountTradeControllor(const QString &pluginId, QObject *parent = nullptr);
    ~MulAccountTradeControllor() override;

    void ProcMsg(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcEvent(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcQuote(const QString &source, const QVariant &type, QVariant &data) override;

    NspModuleControllor *newIssueControllor() const { return m_nsp; }

    // The subscriptions in their order: queue ("event", "msg", "quote") and type.
    static const QList<QPair<QString, QString>> &subscriptions();

private:
    void subscribeAll(int flag);

    QPointer<NspModuleControllor> m_nsp;
};

} // namespace multiacctdesk
