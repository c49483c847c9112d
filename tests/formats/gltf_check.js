// Validates a .glb or .gltf file with the glTF validator and prints, as one JSON line, what
// the tests check: the validator's counts, the image issues, where the images are stored,
// and the first element of the mesh's POSITION, NORMAL and TEXCOORD_0 accessors.
// usage: node gltf_check.js VALIDATOR_FOLDER FILE
const fs = require('fs');
const path = require('path');
const validator = require(path.join(process.argv[2], 'node_modules', 'gltf-validator'));
const file = process.argv[3];
const bytes = new Uint8Array(fs.readFileSync(file));

function external(uri) {
    return new Promise((resolve, reject) => {
        try {
            resolve(new Uint8Array(fs.readFileSync(path.join(path.dirname(file),
                                                              decodeURIComponent(uri)))));
        } catch (e) {
            reject(e.toString());
        }
    });
}

// The JSON and the binary buffer 0, from either kind of file.
function parts() {
    if (file.endsWith('.glb')) {
        const view = new DataView(bytes.buffer);
        const jsonLength = view.getUint32(12, true);
        const json = JSON.parse(Buffer.from(bytes.subarray(20, 20 + jsonLength)).toString());
        const binStart = 20 + jsonLength + 8;
        return {json, bin: bytes.subarray(binStart, binStart + view.getUint32(binStart - 8, true))};
    }
    const json = JSON.parse(Buffer.from(bytes).toString());
    const bin = fs.readFileSync(path.join(path.dirname(file), decodeURIComponent(json.buffers[0].uri)));
    return {json, bin: new Uint8Array(bin)};
}

function firstElement(json, bin, accessorIndex) {
    const a = json.accessors[accessorIndex];
    const v = json.bufferViews[a.bufferView];
    const n = {SCALAR: 1, VEC2: 2, VEC3: 3, VEC4: 4}[a.type];
    const at = (v.byteOffset || 0) + (a.byteOffset || 0);
    const data = new DataView(bin.buffer, bin.byteOffset + at, 4 * n);
    return Array.from({length: n}, (_, i) => data.getFloat32(4 * i, true));
}

validator.validateBytes(bytes, {uri: file, externalResourceFunction: external}).then((report) => {
    const {json, bin} = parts();
    const attributes = json.meshes[0].primitives[0].attributes;
    const out = {
        errors: report.issues.numErrors,
        warnings: report.issues.numWarnings,
        messages: report.issues.messages.map((m) => m.code + ' ' + m.pointer),
        imageIssues: report.issues.messages.filter((m) => m.code.startsWith('IMAGE_') ||
                                                          (m.pointer || '').startsWith('/images'))
                         .map((m) => m.code),
        images: report.info.resources.filter((r) => r.pointer.startsWith('/images'))
                    .map((r) => r.storage + ' ' + (r.image ? r.image.width + 'x' + r.image.height : '-')),
        imageUris: (json.images || []).map((i) => i.uri || ''),
        vertices: report.info.totalVertexCount,
        triangles: report.info.totalTriangleCount,
        alphaMode: json.materials[0].alphaMode || 'OPAQUE',
        position: firstElement(json, bin, attributes.POSITION),
        normal: firstElement(json, bin, attributes.NORMAL),
        texcoord: firstElement(json, bin, attributes.TEXCOORD_0),
    };
    console.log(JSON.stringify(out));
}).catch((e) => {
    console.log(JSON.stringify({failed: String(e)}));
    process.exit(1);
});
