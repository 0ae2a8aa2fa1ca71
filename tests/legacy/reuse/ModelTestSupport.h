#pragma once

// The detail models over the fake store: both namespaces' source data filled from it, and waits for the
// models' worker results.

#include "LegacyFakes.h"
#include "WaitBound.h"

#include <oms/TransationSourceData.h>
#include <preoms/TransationSourceData.h>

#include <QAbstractItemModel>
#include <QSignalSpy>

namespace reusetest {

// Rereads every kind of both namespaces from the store (what the update workers do on a full reread).
inline void fillSources()
{
    auto fill = [](auto *data) {
        using Data = std::remove_pointer_t<decltype(data)>;
        {
            QList<typename Data::Order> records;
            QVector<int> indexes;
            QMap<QString, int> keys;
            data->getEntrustDataFromCache(records, indexes, keys);
            data->updateEntrust(records, indexes, keys);
        }
        {
            QList<typename Data::Deal> records;
            QVector<int> indexes;
            QMap<QString, int> keys;
            data->getDealDataFromCache(records, indexes, keys);
            data->updateDeal(records, indexes, keys);
        }
        {
            QList<typename Data::Position> records;
            QVector<int> indexes;
            QMap<QString, int> keys;
            data->getPositionDataFromCache(records, indexes, keys);
            data->updatePosition(records, indexes, keys);
        }
    };
    fill(TransationMoudle_OMS::TransationSourceData::GetInstance());
    fill(TransationMoudle_PRE_OMS::TransationSourceData::GetInstance());
}

// Ends both namespaces' services (what the application's aboutToQuit does).
inline void shutdownSources()
{
    TransationMoudle_OMS::TransationSourceData::shutdown();
    TransationMoudle_PRE_OMS::TransationSourceData::shutdown();
}

// Queues the request and waits for the model reset it brings.
template <class Model, class Request> bool settle(Model &model, Request request)
{
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    request();
    return reset.wait(vextest::waitBound());
}

template <class Model> bool reload(Model &model)
{
    return settle(model, [&] { model.updateModelData(); });
}

} // namespace reusetest
