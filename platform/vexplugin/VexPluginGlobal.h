#pragma once

#include <QtCore/qglobal.h>

#if defined(VEXPLUGIN_LIBRARY)
#define VEXPLUGIN_EXPORT Q_DECL_EXPORT
#else
#define VEXPLUGIN_EXPORT Q_DECL_IMPORT
#endif

// The interface id that the client passes to PluginManager::setPluginIID and that every plug-in declares:
// Q_PLUGIN_METADATA(IID "com.halvanesec.HalvaneKal.IPlugin/2.0" FILE "<name>.json"). moc needs the literal
// there; the constant lets the client and the tests use the same text.
#define VEX_PLUGIN_IID "com.halvanesec.HalvaneKal.IPlugin/2.0"
