#pragma once

// Reports an allocation failure caught by the window library (event handling,
// module start-up and shutdown) through the foundation library's
// out-of-memory message. Never throws: a report that itself runs out of
// memory is dropped.
void reportOutOfMemory_UIA(const char* what);
