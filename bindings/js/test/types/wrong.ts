// Calls that must not type-check: each line is one mistake tsc must report.
import * as orvik from 'orvik';

orvik.fsDistance([1, 2, 3, 4], orvik.homVec4(0, 0, 0, 1));
orvik.batchToGpu(new Float64Array(4), new Float64Array(4));
orvik.entryPoint(7);
orvik.pglRotateXW('0.5');
orvik.pglLookAt(orvik.homVec4(0, 0, 0, 1), orvik.homVec4(1, 0, 0, 0));
orvik.cpuGeodesicRk4Batch(new Float64Array(8), 0.1);
orvik.computePipelineDesc(9);
orvik.isFinite([1, 2, 3, 4]);
orvik.inverseResidualBelow(orvik.identity(), orvik.identity());
orvik.mulBatch(orvik.identity(), [1, 2, 3]);
orvik.cpuS3CameraVertex(orvik.identity(), orvik.identity(), orvik.homVec4(0, 0, 0, 1), new Float64Array(9));
orvik.cameraVertexAt(new Float64Array(9), '0');
orvik.mul(orvik.homVec4(1, 2, 3, 4), orvik.homVec4(0, 0, 0, 1));
orvik.apply(orvik.homVec4(0, 0, 0, 1), orvik.identity());
