/*
 * Switches stdin and stdout to binary; call before any byte passes.
 */
#include "cli/StandardStreams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

void UseBinaryStandardStreams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}
