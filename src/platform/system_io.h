// The system's calls under the shared file code (platform/posix, platform/windows): a
// descriptor of an open file read in blocks and closed; and what the systems' files share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>

#include "base/expected.h"

namespace kanalkit {

// Bytes read into the buffer, 0 at the end, negative with errno on an error.
long ReadBlock(int descriptor, unsigned char* buffer, std::size_t size);
void CloseDescriptor(int descriptor);

// Puts what the open file holds on disk.
SystemResult SyncFile(std::FILE* file);
// Cuts the open file (written through nothing but the stream, flushed) to its first length
// bytes; the next write goes there.
SystemResult CutFile(std::FILE* file, std::uint64_t length);
// The time of the name's last change (a link's own); false when there is none.
bool LastChangeTime(const std::string& path, std::time_t* time);
// The local time of a moment, as the C library's localtime gives it.
bool LocalTime(std::time_t time, std::tm* local);

// A name for a new temporary file beside path: path, ".neu-" and six random letters and digits.
std::string TemporaryNameBeside(const std::string& path, std::minstd_rand& random);

}  // namespace kanalkit
