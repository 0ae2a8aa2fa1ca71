#pragma once

// The client's pictures live in a static library; the linker keeps them only when something names them, so every
// window that shows them calls this first. Cheap after the first call.
void ensureClientResources();
