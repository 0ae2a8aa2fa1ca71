/*
 * Holds the four parts of a message so that they are copied or moved together; the setters may run
 * in any order, since no part depends on another.
 */
#pragma once

#include "VexMsgGlobal.h"

#include <QString>
#include <QVariant>

// A message as a value: source, destination, type and payload. The bus itself carries QVariantMap records.
class VEXMSG_EXPORT VexMsg
{
public:
    // Leaves both ids as null strings and both variants invalid until they are set.
    VexMsg() = default;
    VexMsg(const VexMsg &) = default;
    VexMsg(VexMsg &&) = default;
    VexMsg &operator=(const VexMsg &) = default;
    VexMsg &operator=(VexMsg &&) = default;
    ~VexMsg() = default;

    // The getters return copies, so changing a result leaves the message untouched.
    QString srcID() const { return m_srcID; }
    QString dstID() const { return m_dstID; }
    QVariant msgType() const { return m_msgType; }
    QVariant msgData() const { return m_msgData; }

    void setSrcID(const QString &srcID);
    void setDstID(const QString &dstID);
    void setMsgType(const QVariant &msgType);
    void setMsgData(const QVariant &msgData);

private:
    QString m_srcID;
    QString m_dstID;
    QVariant m_msgType;
    QVariant m_msgData;
};
