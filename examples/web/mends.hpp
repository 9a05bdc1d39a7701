// The page's few JavaScript functions, each a line or two, written with
// EM_JS so that they live in the program's own .js: what webgpu.h of
// Emscripten 3.1.6 gets wrong or lacks against today's WebGPU, and the
// hand-over of results to the page (window.orvikPage, defined in index.html).
#pragma once

#include <emscripten.h>
#include <webgpu/webgpu.h>

namespace orvik_web {

// Emscripten 3.1.6 calls the compute pass's method by its old name
// `dispatch`; browsers know only dispatchWorkgroups.
EM_JS(void, dispatchWorkgroups, (WGPUComputePassEncoder pass, unsigned x), {
    WebGPU.mgrComputePassEncoder.get(pass).dispatchWorkgroups(x);
});

// Emscripten 3.1.6 describes colour attachments with the old `loadValue`,
// which browsers reject (loadOp and storeOp are required now): one cleared,
// stored attachment, described as today's WebGPU has it.
EM_JS(WGPURenderPassEncoder, beginClearedPass, (WGPUCommandEncoder enc, WGPUTextureView view, double r, double g,
                                                double b), {
    var pass = WebGPU.mgrCommandEncoder.get(enc).beginRenderPass({
        colorAttachments : [{
            view : WebGPU.mgrTextureView.get(view),
            loadOp : "clear",
            storeOp : "store",
            clearValue : {r : r, g : g, b : b, a : 1}
        }]
    });
    return WebGPU.mgrRenderPassEncoder.create(pass);
});

// The same for a pass with a depth attachment as well, which 3.1.6 describes
// with the old `depthLoadValue`: the depth cleared to `depth` and stored.
EM_JS(WGPURenderPassEncoder, beginClearedDepthPass, (WGPUCommandEncoder enc, WGPUTextureView view,
                                                     WGPUTextureView depthView, double depth, double r, double g,
                                                     double b), {
    var pass = WebGPU.mgrCommandEncoder.get(enc).beginRenderPass({
        colorAttachments : [{
            view : WebGPU.mgrTextureView.get(view),
            loadOp : "clear",
            storeOp : "store",
            clearValue : {r : r, g : g, b : b, a : 1}
        }],
        depthStencilAttachment : {
            view : WebGPU.mgrTextureView.get(depthView),
            depthClearValue : depth,
            depthLoadOp : "clear",
            depthStoreOp : "store"
        }
    });
    return WebGPU.mgrRenderPassEncoder.create(pass);
});

// Emscripten 3.1.6 tests `'gpu' in navigator` and then calls into it; a
// browser (or a test) may have the property and no object behind it.
EM_JS(bool, hasWebGpu, (), { return !!(navigator.gpu && navigator.gpu.requestAdapter); });

// webgpu.h of 3.1.6 asks the canvas context for its preferred format, which
// browsers now answer from navigator.gpu.
EM_JS(bool, canvasPrefersRgba, (), { return navigator.gpu.getPreferredCanvasFormat() == "rgba8unorm"; });

// The canvas follows its CSS box; returns the size of its drawing buffer
// after that.
EM_JS(int, canvasWidth, (), { return orvikPage.fitCanvas().width; });
EM_JS(int, canvasHeight, (), { return orvikPage.fitCanvas().height; });

// Whether the world's canvas has the keyboard (a click or Tab gives it).
EM_JS(bool, worldHasFocus, (), { return document.activeElement === document.getElementById("world"); });

EM_JS(int, urlParameter, (const char* name, int fallback), {
    var v = parseInt(new URLSearchParams(location.search).get(UTF8ToString(name)), 10);
    return v > 0 ? v : fallback;
});

EM_JS(void, pagePublish, (const char* key, const char* json), {
    orvikPage.publish(UTF8ToString(key), JSON.parse(UTF8ToString(json)));
});
EM_JS(void, pageStatus, (const char* state, const char* text), {
    orvikPage.setStatus(UTF8ToString(state), UTF8ToString(text));
});
EM_JS(void, pageError, (const char* text), { orvikPage.error(UTF8ToString(text)); });

// The adapter's description for the page (webgpu.h of 3.1.6 reads it from a
// property browsers have renamed).
EM_JS(void, describeAdapter, (WGPUAdapter adapter), {
    var a = WebGPU.mgrAdapter.get(adapter);
    var info = a.info || {};
    orvikPage.publish("adapter", {
        vendor : info.vendor || "",
        architecture : info.architecture || "",
        description : info.description || "",
        fallback : !!(info.isFallbackAdapter || a.isFallbackAdapter)
    });
});

// Lets the test lose the device on purpose, to see that the page reports it.
EM_JS(void, exposeDevice, (WGPUDevice device), {
    orvikPage.loseDevice = function() { WebGPU.mgrDevice.get(device).destroy(); };
});

}  // namespace orvik_web
