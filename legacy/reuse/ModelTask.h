#pragma once

#include <QVariantMap>

// One queued task of a detail model: its type (each model numbers its own) and its parameters.
struct ModelTask
{
    int type = 0;
    QVariantMap params;
};
