/*
 * Each setter replaces one part of the message, without checking it or touching the others.
 */
#include "VexMsg.h"

void VexMsg::setSrcID(const QString &srcID)
{
    m_srcID = srcID;
}

void VexMsg::setDstID(const QString &dstID)
{
    m_dstID = dstID;
}

void VexMsg::setMsgType(const QVariant &msgType)
{
    m_msgType = msgType;
}

void VexMsg::setMsgData(const QVariant &msgData)
{
    m_msgData = msgData;
}
