/*
 * Holds the api number that a concrete bar passes at construction.
 */
#include "AbstractFilterBar.h"

AbstractFilterBar::AbstractFilterBar(int api, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
{
}

AbstractFilterBar::~AbstractFilterBar() = default;

int AbstractFilterBar::api() const
{
    return m_api;
}
