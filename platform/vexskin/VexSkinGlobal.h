/*
 * Exports the skin library's classes while VEXSKIN_LIBRARY is defined, imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VEXSKIN_LIBRARY)
#define VEXSKIN_EXPORT Q_DECL_EXPORT
#else
#define VEXSKIN_EXPORT Q_DECL_IMPORT
#endif
