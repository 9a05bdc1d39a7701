#pragma once

#include <cstdint>
#include <filesystem>

#include "export_files.hpp"

namespace orvik_export {

/// Writes the GPU test fixtures into dir/fixtures: input buffers made with the
/// library's conversions (batchToGpu, pgl4ToGpu, the geodesic and RK4
/// layouts), expected results from its CPU batches (cpuFSDistanceBatch,
/// cpuPGLActionBatch) and from its kernel (pickBestCard, PGL4::apply) for the
/// vertex shader. Returns the manifest that names every file. Random inputs
/// come from std::mt19937_64 seeded with `seed`, so the bytes repeat.
Json writeFixtures(const std::filesystem::path& dir, std::uint64_t seed);

}  // namespace orvik_export
