/*
 * Exports the library's symbols while building it, imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VEXCOMMON_LIBRARY)
#define VEXCOMMON_EXPORT Q_DECL_EXPORT
#else
#define VEXCOMMON_EXPORT Q_DECL_IMPORT
#endif
