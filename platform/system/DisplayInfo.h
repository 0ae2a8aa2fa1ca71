#pragma once

#include <QSize>

#include <optional>

namespace vex {

// Size in pixels of the primary screen, asked of the display server before any application object exists
// (the high-DPI attributes must be set before that). Empty when there is no display to ask, for example on
// the offscreen platform or without a display server.
std::optional<QSize> primaryScreenSize();

} // namespace vex
