// The GPU bridge on the host: conversions to the f32 layouts (objects' frames
// and model-views included), the CPU
// reference batches with views of every length (empty included) and with
// guard elements around the output, in-place and shifted overlapping views,
// and the shader texts and pipeline catalogue.

#include "fuzz_input.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvik_gpu/orvik_gpu.hpp"

using namespace orvik_kernel;
using namespace orvik_gpu;
using namespace orvik_fuzz;

namespace {

// Decodes one fuzz input into two lengths, guard widths, a point, a matrix and a list of points,
// then compares the batch calls with the same work done one element at a time. Output views lie
// inside larger buffers filled with a marker bit pattern, so a write before or after the view, or
// past the shorter of input and output, shows as a changed marker. The checks share no state and
// do not depend on each other's order; the first mismatch aborts the process.
constexpr std::uint64_t kCanary = 0x7FF4C0FFEEC0FFEEull;  // a signalling NaN pattern
// Also a NaN with its quiet bit clear, for the f32 buffers. Ordinary results are unlikely to carry
// this payload, so an element that was written by mistake stands out.
constexpr std::uint32_t kCanary32 = 0x7FA0CAFEu;
constexpr std::size_t kMaxLen = 48;  // above every vector block and tail size of the batches

// Compares zeros by sign but NaNs only by kind, since a conversion may change a NaN's payload.
bool sameGpu(const GpuHomVec4& a, const GpuHomVec4& b) {
    return sameResult(a.x, b.x) && sameResult(a.y, b.y) && sameResult(a.z, b.z) && sameResult(a.w, b.w);
}
// Compares bits, not values: the marker is a NaN, and a NaN is unequal even to itself under ==.
bool isCanary(const GpuHomVec4& g) {
    return std::bit_cast<std::uint32_t>(g.x) == kCanary32 && std::bit_cast<std::uint32_t>(g.y) == kCanary32 &&
           std::bit_cast<std::uint32_t>(g.z) == kCanary32 && std::bit_cast<std::uint32_t>(g.w) == kCanary32;
}
bool isCanary(const HomVec4& p) {
    const double c = std::bit_cast<double>(kCanary);
    return sameBits(p.x, c) && sameBits(p.y, c) && sameBits(p.z, c) && sameBits(p.w, c);
}

// The expected conversion, written out with plain casts so that homVec4ToGpu is not checked
// against itself.
GpuHomVec4 narrowed(const HomVec4& p) {
    return GpuHomVec4{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
                      static_cast<float>(p.w)};
}

void checkConversions(const HomVec4& p, const PGL4& m) {
    // Round to nearest, ties to even, nothing else: what the language's
    // conversion does (overflow to ±∞, underflow to ±0, NaN stays NaN).
    ORVIK_FUZZ_CHECK(sameGpu(homVec4ToGpu(p), narrowed(p)));
    // Entry k must land at index k, so the f32 matrix keeps the storage order of the double one.
    const GpuPGL4 g = pgl4ToGpu(m);
    for (std::size_t k = 0; k < 16; ++k) ORVIK_FUZZ_CHECK(sameResult(g.data[k], static_cast<float>(m.data[k])));
}

// The buffer is head guards, the view of out_len elements, then tail guards. With 5 points,
// out_len 3, head 1 and tail 2, it has 6 elements: 1 to 3 are written, while 0, 4 and 5 must keep
// the marker. With only 2 points, element 3 lies inside the view and must stay untouched too.
void checkBatchToGpu(std::span<const HomVec4> points, std::size_t out_len, std::size_t head, std::size_t tail) {
    const float c = std::bit_cast<float>(kCanary32);
    std::vector<GpuHomVec4> buf(head + out_len + tail, GpuHomVec4{c, c, c, c});
    batchToGpu(points, std::span(buf).subspan(head, out_len));
    const std::size_t n = std::min(points.size(), out_len);
    for (std::size_t i = 0; i < buf.size(); ++i) {
        if (i >= head && i < head + n) ORVIK_FUZZ_CHECK(sameGpu(buf[i], homVec4ToGpu(points[i - head])));
        else ORVIK_FUZZ_CHECK(isCanary(buf[i]));
    }
}

void checkFrames(const PGL4& frame, std::span<const HomVec4> points, std::size_t out_len, std::size_t head,
                 std::size_t tail) {
    const float c = std::bit_cast<float>(kCanary32);
    std::vector<GpuHomVec4> buf(head + out_len + tail, GpuHomVec4{c, c, c, c});
    pointsToLocalGpu(frame, points, std::span(buf).subspan(head, out_len));
    // The reference takes a point into the frame by the transpose, not by a computed inverse, and
    // rounds to f32 only after the product in double. This holds for arbitrary matrices,
    // orthogonal or not.
    const PGL4 t = frame.transpose();
    std::size_t n = std::min(points.size(), out_len);
    for (std::size_t i = 0; i < buf.size(); ++i) {
        if (i >= head && i < head + n) ORVIK_FUZZ_CHECK(sameGpu(buf[i], homVec4ToGpu(t.apply(points[i - head]))));
        else ORVIK_FUZZ_CHECK(isCanary(buf[i]));
    }
    // Models from the points, four columns each, exactly as many as made.
    std::vector<PGL4> models(points.size() / 4);
    // Here k counts entries over all models: k = 22 is entry 6 of model 1, taken from coordinate 2
    // of point 5. Up to three points left over at the end are not used.
    for (std::size_t k = 0; k < models.size() * 16; ++k) models[k / 16].data[k % 16] = points[k / 4][k % 4];
    const std::size_t mv_len = out_len / 4;
    GpuPGL4 canary;
    canary.data.fill(c);
    std::vector<GpuPGL4> mv(head + mv_len + tail, canary);
    // The frame now serves as the view matrix. Lengths count matrices here, so the output view has
    // a quarter of out_len, rounded down.
    modelViewBatchToGpu(frame, models, std::span(mv).subspan(head, mv_len));
    n = std::min(models.size(), mv_len);
    for (std::size_t i = 0; i < mv.size(); ++i) {
        // The view stands on the left, and the product is formed in double before its one
        // rounding; rounding the factors first would give other bits.
        const GpuPGL4 want = i >= head && i < head + n ? pgl4ToGpu(PGL4::mul(frame, models[i - head])) : canary;
        for (std::size_t k = 0; k < 16; ++k) {
            // Written entries may differ in NaN payload, but guards are compared bit for bit:
            // sameResult would accept any NaN in place of the marker.
            ORVIK_FUZZ_CHECK(i >= head && i < head + n ? sameResult(mv[i].data[k], want.data[k])
                                                       : sameBits(mv[i].data[k], c));
        }
        if (i >= head && i < head + n) {
            // The single-object call must agree with the batch, so callers can switch between them
            // without changing the picture.
            const GpuPGL4 single = modelViewToGpu(frame, models[i - head]);
            for (std::size_t k = 0; k < 16; ++k) ORVIK_FUZZ_CHECK(sameResult(mv[i].data[k], single.data[k]));
        }
    }
}

void checkDistanceBatch(std::span<const HomVec4> points, const HomVec4& ref, std::size_t out_len, std::size_t head,
                        std::size_t tail) {
    std::vector<double> buf(head + out_len + tail, std::bit_cast<double>(kCanary));
    cpuFSDistanceBatch(points, ref, std::span(buf).subspan(head, out_len));
    const std::size_t n = std::min(points.size(), out_len);
    for (std::size_t i = 0; i < buf.size(); ++i) {
        // Stricter than the other batch checks: sameBits wants even the NaN payload to match,
        // which is why the order of the arguments matters.
        if (i >= head && i < head + n) {
            // Batch point first, reference second, each element on its own.
            ORVIK_FUZZ_CHECK(sameBits(buf[i], fsDistance(points[i - head], ref)));
        } else {
            ORVIK_FUZZ_CHECK(std::bit_cast<std::uint64_t>(buf[i]) == kCanary);
        }
    }
}

// Results stay in double here, so a batch that rounds differently from apply in even the last bit
// fails, whichever lane or tail handles the element.
void checkActionBatch(const PGL4& m, std::span<const HomVec4> points, std::size_t out_len, std::size_t head,
                      std::size_t tail) {
    const double c = std::bit_cast<double>(kCanary);
    std::vector<HomVec4> buf(head + out_len + tail, HomVec4{c, c, c, c});
    cpuPGLActionBatch(m, points, std::span(buf).subspan(head, out_len));
    const std::size_t n = std::min(points.size(), out_len);
    for (std::size_t i = 0; i < buf.size(); ++i) {
        if (i >= head && i < head + n) ORVIK_FUZZ_CHECK(samePoint(buf[i], m.apply(points[i - head])));
        else ORVIK_FUZZ_CHECK(isCanary(buf[i]));
    }
}

/// Input and output views over one buffer, the output starting `shift`
/// elements after the input (before it when negative): the result must be
/// that of the element-by-element loop in ascending order on that memory.
void checkActionBatchOverlap(const PGL4& m, std::span<const HomVec4> points, std::size_t out_len, int shift) {
    const std::size_t pad = 4;
    const double c = std::bit_cast<double>(kCanary);
    // With shift in [-3, 3] the output starts at index 1 to 7 and ends at most 7 + out_len, inside
    // the 12 + max(points, out_len) elements. At least one guard remains in front and five behind.
    std::vector<HomVec4> buf(pad + std::max(points.size(), out_len) + 2 * pad, HomVec4{c, c, c, c});
    std::copy(points.begin(), points.end(), buf.begin() + pad);
    std::vector<HomVec4> expected = buf;
    const std::size_t in_at = pad;
    // Added as signed numbers, so a negative shift is applied before the conversion to an unsigned
    // index.
    const std::size_t out_at = static_cast<std::size_t>(static_cast<long>(pad) + shift);
    const std::size_t n = std::min(points.size(), out_len);
    // Reads from the memory it writes, on purpose. With shift 2, step 0 writes index 6 and step 2
    // reads it back, so that point gets the matrix twice. With a zero or negative shift each input
    // is read before it is overwritten.
    for (std::size_t i = 0; i < n; ++i) expected[out_at + i] = m.apply(expected[in_at + i]);

    cpuPGLActionBatch(m, std::span<const HomVec4>(buf.data() + in_at, points.size()),
                      std::span<HomVec4>(buf.data() + out_at, out_len));
    for (std::size_t i = 0; i < buf.size(); ++i) ORVIK_FUZZ_CHECK(samePoint(buf[i], expected[i]));
}

void checkTexts(std::uint8_t kind_byte) {
    for (const WgslText& w : WGSL_TEXTS) {
        const std::string_view t = w.text;
        // Zero-terminated, no embedded zero, ending on the closing brace.
        ORVIK_FUZZ_CHECK(!t.empty() && t.data()[t.size()] == '\0' && std::strlen(t.data()) == t.size());
        ORVIK_FUZZ_CHECK(t.back() == '}');
    }
    const std::string_view module = buildWgslModule();
    // Equal data pointers mean that repeated calls return the same storage, not a fresh copy each
    // time.
    ORVIK_FUZZ_CHECK(module.data() == buildWgslModule().data() && module == buildWgslModule());
    ORVIK_FUZZ_CHECK(module.data()[module.size()] == '\0');
    std::size_t at = 0;
    for (const WgslText& part : wgslModuleParts()) {
        // Each search starts after the previous part's end, so the parts must appear in catalogue
        // order and without overlap.
        const std::size_t found = module.find(part.text, at);
        ORVIK_FUZZ_CHECK(found != std::string_view::npos);
        at = found + part.text.size();
    }
    ORVIK_FUZZ_CHECK(module.find(wgsl_dehomogenize_vertex) == std::string_view::npos);

    const auto all = allComputePipelines();
    // One pipeline per run, chosen by the input byte; the modulo keeps the index and the enum
    // value in range.
    const std::size_t k = kind_byte % all.size();
    const auto kind = static_cast<ComputePipelineKind>(k);
    const ComputePipelineDesc d = ComputePipelineDesc::forKind(kind);
    ORVIK_FUZZ_CHECK(d.kind == kind);
    const ComputePipelineDesc& e = all[k];
    ORVIK_FUZZ_CHECK(e.kind == kind && e.shader.data() == d.shader.data() && e.shader.size() == d.shader.size() &&
                     e.workgroup_size == d.workgroup_size);
    // The texts of the pipelines follow three others in WGSL_TEXTS, in the order of the enum.
    // Inserting a text before them or reordering the enum breaks this index.
    const std::string_view own = WGSL_TEXTS[3 + k].text;
    ORVIK_FUZZ_CHECK(d.shader.data() == own.data() && d.shader == own);
    ORVIK_FUZZ_CHECK(d.workgroup_size == (kind == ComputePipelineKind::idempotent_newton ? 16u : WORKGROUP_SIZE));
    // The size in the descriptor must also be the one written in the shader. The closing bracket
    // is part of the search, so 16 cannot match a longer number such as 160.
    const std::string attr = "@workgroup_size(" + std::to_string(d.workgroup_size) + ")";
    ORVIK_FUZZ_CHECK(d.shader.find(attr) != std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    // The order of these reads defines the input format: moving one changes what every stored
    // input means. An empty input decodes to zeros, hence to empty views without guards.
    const std::uint8_t mode = in.byte();
    const std::size_t in_len = in.length(kMaxLen);
    const std::size_t out_len = in.length(kMaxLen);
    const std::size_t head = in.byte() % 3;
    const std::size_t tail = in.byte() % 3;
    const HomVec4 ref = in.point();
    const PGL4 m = in.matrix();
    // Exactly as long as the view, so that ASan sees any read past its end.
    std::vector<HomVec4> points(in_len);
    for (HomVec4& p : points) p = in.point();
    const std::span<const HomVec4> view(points);

    checkConversions(ref, m);
    checkBatchToGpu(view, out_len, head, tail);
    checkFrames(m, view, out_len, head, tail);
    checkDistanceBatch(view, ref, out_len, head, tail);
    checkActionBatch(m, view, out_len, head, tail);
    // Maps the byte to a shift from -3 to 3: mode 10 gives 10 % 7 - 3 = 0, the in-place case.
    checkActionBatchOverlap(m, view, out_len, static_cast<int>(mode % 7) - 3);
    checkTexts(mode);
    return 0;
}
