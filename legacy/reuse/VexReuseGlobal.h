/*
 * Exports the marked symbols while building the library, imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VEXREUSE_LIBRARY)
#define VEXREUSE_EXPORT Q_DECL_EXPORT
#else
#define VEXREUSE_EXPORT Q_DECL_IMPORT
#endif
