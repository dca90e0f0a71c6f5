// Files built into the executable, so that it runs from any folder.
#pragma once

#include <cstddef>

namespace vt::res {

struct EmbeddedFile {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

// The XRC file and the icons, ended by an entry whose name is null.
extern const EmbeddedFile kEmbeddedFiles[];

}  // namespace vt::res
