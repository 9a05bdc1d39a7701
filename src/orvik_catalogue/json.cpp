/*
 * Turns a Json tree into text by appending to one string that is passed down the recursion. dump()
 * starts dumpTo() at depth 0, and dumpTo() branches on the type held and calls itself one level
 * deeper for elements and members. For a non-empty array it first asks isFlat(), which in turn
 * calls dump() on the elements, to choose between one line and one element per line.
 */
#include "orvik_catalogue/json.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "orvik_kernel/io.hpp"

namespace orvik_export {

// Keys are not looked up first, so setting the same key twice writes it twice. On a value that is
// not an object, a default null included, std::get throws std::bad_variant_access.
void Json::set(std::string key, Json value) {
    std::get<Object>(value_).emplace_back(std::move(key), std::move(value));
}

void Json::push(Json value) { std::get<Array>(value_).push_back(std::move(value)); }

std::string Json::dump() const {
    std::string out;
    dumpTo(out, 0);
    // Added here and not in dumpTo(), so nested values bring no line feed of their own.
    out += '\n';
    return out;
}

namespace {

void appendString(std::string& out, std::string_view s) {
    out += '"';
    for (const char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    std::array<char, 8> buf{};
                    std::snprintf(buf.data(), buf.size(), "\\u%04x", static_cast<unsigned>(c));
                    out += buf.data();
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

// Short arrays of scalars stay on one line so the manifests read well.
bool isFlat(const Json::Array& a);

}  // namespace

void Json::dumpTo(std::string& out, int depth) const {
    if (std::holds_alternative<std::nullptr_t>(value_)) {
        out += "null";
    } else if (const bool* b = std::get_if<bool>(&value_)) {
        out += *b ? "true" : "false";
    } else if (const std::int64_t* i = std::get_if<std::int64_t>(&value_)) {
        out += std::to_string(*i);
    } else if (const double* d = std::get_if<double>(&value_)) {
        if (std::isnan(*d)) {
            out += "\"NaN\"";
        } else if (std::isinf(*d)) {
            out += *d > 0 ? "\"Infinity\"" : "\"-Infinity\"";
        } else {
            std::array<char, 32> buf{};
#if defined(__cpp_lib_to_chars)
            // The shortest form of a double takes at most 24 characters, as in
            // -2.2250738585072014e-308, so 32 suffice. No terminating zero is written, hence the
            // append up to `end`.
            char* end = std::to_chars(buf.data(), buf.data() + buf.size(), *d).ptr;
#else
            char* end = orvik_kernel::detail::shortestChars(buf.data(), *d);
#endif
            out.append(buf.data(), end);
        }
    } else if (const std::string* s = std::get_if<std::string>(&value_)) {
        appendString(out, *s);
    } else if (const Array* a = std::get_if<Array>(&value_)) {
        if (a->empty()) {
            out += "[]";
        } else if (isFlat(*a)) {
            out += '[';
            for (std::size_t k = 0; k < a->size(); ++k) {
                out += k == 0 ? "" : ", ";
                (*a)[k].dumpTo(out, depth + 1);
            }
            out += ']';
        } else {
            out += "[\n";
            for (std::size_t k = 0; k < a->size(); ++k) {
                indent(out, depth + 1);
                (*a)[k].dumpTo(out, depth + 1);
                out += k + 1 < a->size() ? ",\n" : "\n";
            }
            indent(out, depth);
            out += ']';
        }
    } else {
        const Object& o = std::get<Object>(value_);
        if (o.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        for (std::size_t k = 0; k < o.size(); ++k) {
            indent(out, depth + 1);
            appendString(out, o[k].first);
            out += ": ";
            o[k].second.dumpTo(out, depth + 1);
            out += k + 1 < o.size() ? ",\n" : "\n";
        }
        indent(out, depth);
        out += '}';
    }
}

namespace {

bool isFlat(const Json::Array& a) {
    // Sixteen scalars still share a line; a seventeenth puts each element on its own.
    if (a.size() > 16) {
        return false;
    }
    for (const Json& v : a) {
        const std::string text = v.dump();
        // The first character tells a container from a scalar: a string starts with its quote,
        // even when its content is "[". front() is valid because dump() returns at least the line
        // feed.
        if (text.front() == '{' || text.front() == '[') {
            return false;
        }
    }
    return true;
}

}  // namespace

}  // namespace orvik_export
