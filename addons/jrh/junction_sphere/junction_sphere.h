#pragma once

#include "sphere.h"

// The junctions of the distributed file service.
extern const Sphere jrh_junction_sphere;
