#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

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

/// A JSON value for the manifests: null, bool, integer, double, string,
/// array or object (keys kept in insertion order).
class Json {
public:
    using Array = std::vector<Json>;
    using Object = std::vector<std::pair<std::string, Json>>;

    Json() = default;
    Json(bool b) : value_(b) {}
    Json(int v) : value_(static_cast<std::int64_t>(v)) {}
    Json(unsigned v) : value_(static_cast<std::int64_t>(v)) {}
    Json(long v) : value_(static_cast<std::int64_t>(v)) {}
    Json(unsigned long v) : value_(static_cast<std::int64_t>(v)) {}
    Json(long long v) : value_(static_cast<std::int64_t>(v)) {}
    Json(unsigned long long v) : value_(static_cast<std::int64_t>(v)) {}
    Json(double v) : value_(v) {}
    Json(const char* s) : value_(std::string(s)) {}
    Json(std::string s) : value_(std::move(s)) {}
    Json(std::string_view s) : value_(std::string(s)) {}
    Json(Array a) : value_(std::move(a)) {}
    Json(Object o) : value_(std::move(o)) {}

    /// Returns an object with the given members, in this order.
    static Json object(std::initializer_list<std::pair<std::string, Json>> members) {
        return Json(Object(members));
    }

    /// Appends a member; the value must be an object.
    void set(std::string key, Json value);

    /// Appends an element; the value must be an array.
    void push(Json value);

    /// Returns the text, indented by two spaces per level, ending in a line feed.
    /// Doubles are written in their shortest round-trip form, so the reader
    /// gets the exact value back; non-finite doubles, which JSON cannot hold,
    /// are written as strings ("NaN", "Infinity", "-Infinity").
    std::string dump() const;

private:
    void dumpTo(std::string& out, int depth) const;

    std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, Array, Object> value_{nullptr};
};

}  // namespace orvik_export
