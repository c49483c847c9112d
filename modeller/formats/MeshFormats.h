// glTF 2.0 (.glb and .gltf), binary STL and binary PLY through assimp's exporters. Every
// file of an output is made in memory and handed back, so that the caller can commit them
// together.
#pragma once

#include "modeller/formats/ExportMesh.h"

#include <string>
#include <vector>

enum MeshFormat { FORMAT_GLB, FORMAT_GLTF, FORMAT_STL, FORMAT_PLY };

struct EncodedFile {
    std::string path;
    std::string bytes;
};

// The mesh's texture image: top row first, 3 (RGB) or 4 (RGBA) bytes a pixel; no image
// while pixels is null.
struct FormatTexture {
    int width = 0;
    int height = 0;
    int components = 0;
    const unsigned char* pixels = nullptr;
};

// Encodes a Z-up mesh for the file path (its extension included):
// - glTF turns it Y-up, and carries normals, texture coordinates, one material and the
//   texture as PNG: inside the .glb, or beside the .gltf as NAME_texture.png, with the
//   buffer in NAME.bin;
// - STL: binary, one facet normal a triangle;
// - PLY: binary little-endian, normals and texture coordinates (v counted from the image's
//   bottom, as its readers take it), and textureReference (the texture named from path's
//   folder) in its TextureFile comment when not empty.
// False, with the reason in *error, for a mesh without triangles or when assimp refuses.
bool meshEncode(MeshFormat format, const ExportMesh& mesh, const FormatTexture& texture,
                const std::string& textureReference, const std::string& path,
                std::vector<EncodedFile>* files, std::string* error);

// A file name as a URI reference: every byte but letters, digits and "-._~" as %XX.
std::string uriEscape(const std::string& name);
