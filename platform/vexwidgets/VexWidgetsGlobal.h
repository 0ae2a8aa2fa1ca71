/*
 * Exports the widget library's classes while VEXWIDGETS_LIBRARY is defined, imports them
 * otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VEXWIDGETS_LIBRARY)
#define VEXWIDGETS_EXPORT Q_DECL_EXPORT
#else
#define VEXWIDGETS_EXPORT Q_DECL_IMPORT
#endif
