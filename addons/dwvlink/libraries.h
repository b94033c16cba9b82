// The three pairing libraries, bound together: the support library (opened
// global, so that the IPC client finds its allocators), the engine and the
// IPC client.
#pragma once

#include <atomic>
#include <cstdint>

// Set once all three libraries are bound; never cleared.
extern std::atomic<uint8_t> are_dwv_sharedlibs_loaded;

// Binds the three libraries unless they are bound, all or nothing: 0 once
// bound, else -1 (the libraries opened on the way are closed again; the
// next call tries anew).
int load_dwv_shared_libraries_functions();
