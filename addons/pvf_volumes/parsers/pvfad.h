// The server's AD settings file: the AD container is the value of its first
// line "CONFIG_PVFAD_CONTEXT=".
#pragma once

#include <cstddef>
#include <cstdio>

// The container from an open settings file (`path` names it in log lines):
// the first CONFIG_PVFAD_CONTEXT= line's value, its line end and one pair of
// surrounding double quotes taken off, into container. A value that would
// not fit (at most size - 1 bytes) or holds a NUL byte is refused, never
// cut. 0 or -1.
int read_pvfad_context(FILE* file, const char* path, char* container, size_t size);
