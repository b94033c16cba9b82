#pragma once

#include "sphere.h"

// The cluster the server belongs to, through the cluster SDK.
extern const Sphere qlm_sphere;
