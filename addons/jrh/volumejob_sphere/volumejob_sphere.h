#pragma once

#include "sphere.h"

// The volume move and split jobs of the distributed file service.
extern const Sphere jrh_volumejobcontrol_sphere;
