// How the process keeps the memory it frees. The program allocates and frees buffers of a
// few megabytes over and over (a layer of a field, the compression buffers of the netCDF
// library for every chunk). The C library's default gives each such buffer back to the
// system on free and takes it again, page by page, on the next allocation, which costs more
// than the work done in it; a process that keeps up to a few tens of megabytes does not.
#pragma once

namespace quorlen {

// Called once by main() before any work.
void keepFreedMemoryForReuse();

} // namespace quorlen
