/*
 * Marks classes for export where VEXMSG_LIBRARY is defined, otherwise for import.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VEXMSG_LIBRARY)
#define VEXMSG_EXPORT Q_DECL_EXPORT
#else
#define VEXMSG_EXPORT Q_DECL_IMPORT
#endif
