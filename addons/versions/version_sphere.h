/*
 * Declares version_sphere, answering GetVersionDetails, for the versions add-on's initialisation.
 */
#pragma once

#include <node_api.h>

#include "sphere.h"

extern const Sphere version_sphere;
