#pragma once

#include "LegacyRecords.h"
#include "VexReuseGlobal.h"

#include <QObject>
#include <QString>

// What a view that registers a code field with the security look-up offers it: which securities may be
// proposed (filter; by default all) and the signal that names the chosen one ("code.market").
class VEXREUSE_EXPORT SecurityTool : public QObject
{
    Q_OBJECT

public:
    explicit SecurityTool(QObject *parent = nullptr);
    ~SecurityTool() override;

    virtual bool filter(const TCSecurityInfo &info) const;

signals:
    void securityChanged(QString symbol);
};
