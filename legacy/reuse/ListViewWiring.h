#pragma once

// What the two namespaces' list views share: the form of the execution and position lists, and the wiring of a
// view's model to its namespace's source data, update worker and security look-up. Private to the library.

#include "DetailViewBase.h"

#include <QVector>

#include <utility>

class SecurityTool;

namespace legacy {

DetailViewBase::Form dealListForm();
DetailViewBase::Form positionListForm();

// Source: the namespace's TransationSourceData; worker: the member of its controller that gives the update
// worker of the view's kind.
template <class Wiring, class Filter, class Source, class Model, class Worker>
Wiring listWiring(Model *model, SecurityTool *tool, Worker worker, QVector<int> hiddenColumns)
{
    Source *source = Source::GetInstance();
    Wiring wiring;
    wiring.model = model;
    wiring.filter = static_cast<Filter *>(model->modelFilter());
    wiring.sourceRunnable = (source->controllor()->*worker)();
    wiring.securityTools = source->securityTools();
    wiring.tool = tool;
    wiring.hiddenColumns = std::move(hiddenColumns);
    return wiring;
}

} // namespace legacy
