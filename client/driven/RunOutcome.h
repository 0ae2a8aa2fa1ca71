#pragma once

#include <QString>

#include <functional>

// Whether an unattended run did what it was asked. A driver that could not (a desk not found, a value that would not
// type, no answer, a refusal) says so here as well as in the run's report; the run then still takes its picture, and
// ends with a non-zero exit that names the first failure.
namespace RunOutcome {

void failed(const char *milestone, const QString &detail = QString());
// The first failure ("milestone detail"), empty while there was none.
QString firstFailure();
// Reports the failure through the driver's report, and notes it.
void report(const std::function<void(const char *, const QString &)> &report, const char *milestone,
    const QString &detail = QString());

} // namespace RunOutcome
