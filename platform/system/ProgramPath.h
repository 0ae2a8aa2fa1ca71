#pragma once

#include <QString>

namespace vex {

// The running program's file, read from the system before any application object exists.
QString programFilePath();
// Its folder, without a trailing separator; empty when unknown.
QString programDirectory();

} // namespace vex
