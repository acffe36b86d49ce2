/*
 * Out-of-line stream members: the reader frees its buffer; strings are written NUL included.
 */
#include "nextvesk/pattern/byte_streams.h"

#include <cstdlib>

namespace nextvesk {

BufferReader::~BufferReader() { std::free(data_); }

void MemoryStream::write_string(const char* text) { write(text, static_cast<uint32_t>(std::strlen(text)) + 1); }

}  // namespace nextvesk
