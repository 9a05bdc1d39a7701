#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvik_catalogue/json.hpp"

namespace orvik_export {

/// A failure to create a directory or to write a file, with a message that
/// names the path and the system's reason.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Creates `dir` and its parents where missing. Throws ExportError when a
/// component exists as a non-directory or cannot be created.
void ensureDirectory(const std::filesystem::path& dir);

/// Writes `bytes` to `path` so that a reader sees either the old file or the
/// complete new one, never a part: the bytes go to a temporary file beside
/// the target, which is flushed, closed and then renamed over it. On any
/// failure the temporary file is removed and ExportError is thrown.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

/// Same, for the raw bytes of an array of trivially copyable values.
template <typename T>
void writeArrayAtomically(const std::filesystem::path& path, std::span<const T> values) {
    writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(values.data()), values.size_bytes()));
}

}  // namespace orvik_export
