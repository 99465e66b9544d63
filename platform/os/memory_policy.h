// How the process's heap treats freed memory.
#pragma once

namespace os {

// Keeps freed heap memory in the process for the next allocations instead of handing it back
// to the system at once. The game frees and makes again songs, note indexes and pictures of
// several megabytes on every screen; given back, each page is faulted in again on its next
// use, which costs more than the work done on it (reading a song took twice as long). Up to
// 64 MiB of free heap stay; blocks of 16 MiB or more still come from and go back to the
// system directly. Call once, at the start of a program, before other threads run.
void keepFreedMemoryForReuse();

}  // namespace os
