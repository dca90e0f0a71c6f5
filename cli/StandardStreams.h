// Standard input and output carrying a file's bytes as they are.
#pragma once

// Windows would turn LF into CR LF on the way out and end input at a
// Ctrl+Z; elsewhere bytes already pass untouched.
void UseBinaryStandardStreams();
