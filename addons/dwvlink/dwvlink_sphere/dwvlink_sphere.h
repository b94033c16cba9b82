#pragma once

#include "sphere.h"

// The pairing of this cluster with peer clusters.
extern const Sphere dwvlink_sphere;
