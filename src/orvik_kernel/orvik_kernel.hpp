#pragma once

#include "orvik_kernel/batches.hpp"
#include "orvik_kernel/f32x4.hpp"
#include "orvik_kernel/from_homogeneous.hpp"
#include "orvik_kernel/hom_vec4.hpp"
#include "orvik_kernel/metric.hpp"
#include "orvik_kernel/operators.hpp"
#include "orvik_kernel/pgl4.hpp"
#include "orvik_kernel/picking.hpp"
#include "orvik_kernel/s3_motion.hpp"
#include "orvik_kernel/transforms.hpp"
