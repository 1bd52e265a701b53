// The system's calls under the shared file code (platform/posix, platform/windows): a
// descriptor of an open file read in blocks and closed.
#pragma once

#include <cstddef>

namespace kanalkit {

// Bytes read into the buffer, 0 at the end, negative with errno on an error.
long ReadBlock(int descriptor, unsigned char* buffer, std::size_t size);
void CloseDescriptor(int descriptor);

}  // namespace kanalkit
