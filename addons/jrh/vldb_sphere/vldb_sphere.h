#pragma once

#include "sphere.h"

// The volume location database of the distributed file service.
extern const Sphere jrh_vldb_sphere;
