#pragma once

#include "orvik_gpu/cpu_batches.hpp"
#include "orvik_gpu/gpu_layouts.hpp"
#include "orvik_gpu/pipelines.hpp"
#include "orvik_gpu/wgsl.hpp"
