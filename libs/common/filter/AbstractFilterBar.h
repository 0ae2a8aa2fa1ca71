#pragma once

#include "VexCommonGlobal.h"

#include <QVariantMap>
#include <QWidget>

// Base of the strip of filter controls above a live table. A concrete bar defines its condition keys, emits
// filterConditionsChanged() whenever a control changes, and answers filterConditions() on the GUI thread.
class VEXCOMMON_EXPORT AbstractFilterBar : public QWidget
{
    Q_OBJECT

public:
    AbstractFilterBar(int api, QWidget *parent);
    ~AbstractFilterBar() override;

    virtual QVariantMap filterConditions() const = 0;

    int api() const;

signals:
    void filterConditionsChanged();

private:
    int m_api;
};
