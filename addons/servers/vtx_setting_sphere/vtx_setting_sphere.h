// vtx_setting_sphere: the file-protocol server's settings (operations 401
// and 402).
#pragma once

#include "sphere.h"

extern const Sphere vtx_server_setting_sphere;

// Creates the settings' read-write lock: once per process, before any
// request (the add-on's start-up).
void create_vtx_server_setting_lock();
