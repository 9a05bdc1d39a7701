#pragma once

// The JSON values of the catalogue and of the exporter's manifests: built in
// insertion order and written in one stable form, so that the documents are
// the same bytes on every machine.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvik_export {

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
