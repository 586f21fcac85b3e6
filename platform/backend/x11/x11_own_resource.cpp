#include "platform/backend/x11/x11_selections.h"

// Last and alone in this file: Xlib's internal header defines min and max as macros.
#include <X11/Xlibint.h>

bool IsOwnResource(Display* display, XID id) {
  // Every resource this connection makes carries the connection's base in its high bits.
  const auto* connection = reinterpret_cast<const _XDisplay*>(display);
  return id != None && (id & ~connection->resource_mask) == connection->resource_base;
}
