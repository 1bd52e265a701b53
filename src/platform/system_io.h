// The system's calls under the shared file code (platform/posix, platform/windows): a
// descriptor of an open file read in blocks and closed; and what the systems' files share.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace kanalkit {

// Bytes read into the buffer, 0 at the end, negative with errno on an error.
long ReadBlock(int descriptor, unsigned char* buffer, std::size_t size);
void CloseDescriptor(int descriptor);

// A name for a new temporary file beside path: path, ".neu-" and six random letters and digits.
std::string TemporaryNameBeside(const std::string& path, std::minstd_rand& random);

}  // namespace kanalkit
