#pragma once

#include "VexWidgetsGlobal.h"

#include <QString>

// What a page offers to the skin: style-sheet files to collect and a call that applies them.
class VEXWIDGETS_EXPORT ISkin
{
public:
    virtual ~ISkin();

    // Adds a style-sheet file (a path or a ":/" resource) to those the page applies on LoadSkin.
    virtual void AddSkinFile(const QString &path) = 0;
    // Reads the added files again and applies them.
    virtual void LoadSkin() = 0;
};
