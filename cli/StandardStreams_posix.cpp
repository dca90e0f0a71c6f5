/*
 * An empty body, so that callers need no platform test themselves.
 */
#include "cli/StandardStreams.h"

void UseBinaryStandardStreams() {}
