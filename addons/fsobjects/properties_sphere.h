/*
 * Makes the ff_properties_sphere constant visible to the add-on's other files.
 */
#pragma once

#include <node_api.h>

#include "sphere.h"

extern const Sphere ff_properties_sphere;
