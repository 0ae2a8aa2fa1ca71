/*
 * Keeps the api kind given at construction and answers empty account and security code unless a
 * subclass overrides them.
 */
#include "AbstractFilter.h"

AbstractFilter::AbstractFilter(int api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

AbstractFilter::~AbstractFilter() = default;

QString AbstractFilter::currentFundAccount() const
{
    return QStringLiteral("");
}

QString AbstractFilter::currentSecurityCode() const
{
    return QStringLiteral("");
}

int AbstractFilter::api() const
{
    return m_api;
}
