/*
 * Accepts every security unless a subclass overrides the filter.
 */
#include "SecurityTool.h"

SecurityTool::SecurityTool(QObject *parent)
    : QObject(parent)
{
}

SecurityTool::~SecurityTool() = default;

bool SecurityTool::filter(const TCSecurityInfo &) const
{
    return true;
}
