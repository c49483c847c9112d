#include "modeller/formats/MeshFormats.h"

#include "modeller/formats/PngEncode.h"

#include <assimp/Exporter.hpp>
#include <assimp/GltfMaterial.h>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

// ---------------------------------------------------------------------------------------
// Files written into memory

using FileMap = std::map<std::string, std::string>;

class MemoryStream final : public Assimp::IOStream {
public:
    explicit MemoryStream(std::string* bytes) : bytes_(bytes) {}

    size_t Read(void*, size_t, size_t) override { return 0; }
    // Writing past the end (after a seek there) fills the gap with zeros, as files do.
    size_t Write(const void* data, size_t size, size_t count) override {
        const size_t n = size * count;
        if (at_ + n > bytes_->size()) bytes_->resize(at_ + n);
        std::memcpy(bytes_->data() + at_, data, n);
        at_ += n;
        return count;
    }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        const size_t base = origin == aiOrigin_SET   ? 0
                            : origin == aiOrigin_CUR ? at_
                                                     : bytes_->size();
        at_ = base + offset;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return at_; }
    size_t FileSize() const override { return bytes_->size(); }
    void Flush() override {}

private:
    std::string* bytes_;
    size_t at_ = 0;
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string uriUnescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() + 0 && hexDigit(s[i + 1]) >= 0 &&
            hexDigit(s[i + 2]) >= 0) {
            out += char(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The exporters derive the names of the files they add (glTF's .bin) from the output's
// name and write those names into the file as URIs. They are handed the name escaped, so
// the URIs come out right, and the files are kept under the name unescaped.
class MemoryFiles final : public Assimp::IOSystem {
public:
    explicit MemoryFiles(FileMap* files) : files_(files) {}

    bool Exists(const char* path) const override { return files_->count(realName(path)) != 0; }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* path, const char* mode) override {
        if (!mode || !std::strchr(mode, 'w')) return nullptr;
        std::string& bytes = (*files_)[realName(path)];
        bytes.clear();
        return new MemoryStream(&bytes);
    }
    void Close(Assimp::IOStream* stream) override { delete stream; }

    static std::string realName(const std::string& path) {
        const size_t slash = path.rfind('/');
        const size_t start = slash == std::string::npos ? 0 : slash + 1;
        return path.substr(0, start) + uriUnescape(path.substr(start));
    }

private:
    FileMap* files_;
};

// ---------------------------------------------------------------------------------------
// The scene

struct Names {
    std::string folder; // with its trailing slash, or empty
    std::string stem;   // the file name without its extension
    std::string extension;
};

Names splitName(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    Names n;
    n.folder = path.substr(0, start);
    n.stem = dot != std::string::npos && dot > start ? path.substr(start, dot - start)
                                                     : path.substr(start);
    n.extension = dot != std::string::npos && dot > start ? path.substr(dot) : "";
    return n;
}

aiVector3D vec(const Vector3& v) {
    return aiVector3D(v.x, v.y, v.z);
}

// One mesh, one node, one material.
std::unique_ptr<aiScene> newScene() {
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("fernwick");
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial*[1];
    scene->mMaterials[0] = new aiMaterial;
    const aiString name("tex");
    scene->mMaterials[0]->AddProperty(&name, AI_MATKEY_NAME);
    return scene;
}

void addMesh(aiScene* scene, aiMesh* mesh) {
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mMaterialIndex = 0;
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh*[1];
    scene->mMeshes[0] = mesh;
    scene->mRootNode->mNumMeshes = 1;
    scene->mRootNode->mMeshes = new unsigned[1]{0};
}

// The indexed mesh with normals and texture coordinates. flipV writes 1 - v: for PLY, whose
// readers count v from the image's bottom; for the glTF exporter, which writes 1 - v in
// turn, so that the coordinates arrive as they are (glTF counts from the top, as the window
// does).
aiMesh* indexedMesh(const ExportMesh& m, bool flipV) {
    aiMesh* mesh = new aiMesh;
    const unsigned n = unsigned(m.vertices.size());
    mesh->mNumVertices = n;
    mesh->mVertices = new aiVector3D[n];
    mesh->mNormals = new aiVector3D[n];
    mesh->mTextureCoords[0] = new aiVector3D[n];
    mesh->mNumUVComponents[0] = 2;
    for (unsigned i = 0; i < n; ++i) {
        const ExportVertex& v = m.vertices[i];
        mesh->mVertices[i] = vec(v.position);
        mesh->mNormals[i] = vec(v.normal);
        mesh->mTextureCoords[0][i] = aiVector3D(v.u, flipV ? 1.0f - v.v : v.v, 0);
    }
    mesh->mNumFaces = unsigned(m.indices.size() / 3);
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        mesh->mFaces[f].mNumIndices = 3;
        mesh->mFaces[f].mIndices =
            new unsigned[3]{m.indices[3 * f], m.indices[3 * f + 1], m.indices[3 * f + 2]};
    }
    return mesh;
}

// STL has no shared vertices: three corners a facet, each with the facet's normal.
aiMesh* facetMesh(const ExportMesh& m) {
    aiMesh* mesh = new aiMesh;
    const unsigned faces = unsigned(m.indices.size() / 3);
    mesh->mNumVertices = faces * 3;
    mesh->mVertices = new aiVector3D[faces * 3];
    mesh->mNormals = new aiVector3D[faces * 3];
    mesh->mNumFaces = faces;
    mesh->mFaces = new aiFace[faces];
    for (unsigned f = 0; f < faces; ++f) {
        const Vector3& p0 = m.vertices[m.indices[3 * f]].position;
        const Vector3& p1 = m.vertices[m.indices[3 * f + 1]].position;
        const Vector3& p2 = m.vertices[m.indices[3 * f + 2]].position;
        const aiVector3D normal = vec(exportFaceNormal(p0, p1, p2));
        mesh->mVertices[3 * f] = vec(p0);
        mesh->mVertices[3 * f + 1] = vec(p1);
        mesh->mVertices[3 * f + 2] = vec(p2);
        mesh->mFaces[f].mNumIndices = 3;
        mesh->mFaces[f].mIndices = new unsigned[3]{3 * f, 3 * f + 1, 3 * f + 2};
        for (unsigned k = 0; k < 3; ++k)
            mesh->mNormals[3 * f + k] = normal;
    }
    return mesh;
}

// The white material of the scene, and the texture when there is one.
void setMaterial(aiMaterial* material, const std::string& texturePath, bool alpha) {
    const aiColor4D white(1, 1, 1, 1);
    material->AddProperty(&white, 1, AI_MATKEY_COLOR_DIFFUSE);
    if (texturePath.empty()) return;
    const aiString path(texturePath);
    material->AddProperty(&path, AI_MATKEY_TEXTURE_DIFFUSE(0));
    // Drawn with blending, as the window draws it, when the image has an alpha channel.
    if (alpha) {
        const aiString blend("BLEND");
        material->AddProperty(&blend, AI_MATKEY_GLTF_ALPHAMODE);
    }
}

// The PNG inside the scene, as assimp embeds a compressed image: its bytes in a texture of
// height 0, named "*0" by the material.
void embedPng(aiScene* scene, const std::string& png) {
    aiTexture* texture = new aiTexture;
    texture->mWidth = unsigned(png.size());
    texture->mHeight = 0;
    std::strcpy(texture->achFormatHint, "png");
    texture->pcData = reinterpret_cast<aiTexel*>(new char[png.size()]);
    std::memcpy(texture->pcData, png.data(), png.size());
    scene->mNumTextures = 1;
    scene->mTextures = new aiTexture*[1];
    scene->mTextures[0] = texture;
}

bool run(const aiScene* scene, const char* formatId, const std::string& exportName,
         std::vector<EncodedFile>* files, std::string* error) {
    FileMap written;
    Assimp::Exporter exporter;
    exporter.SetIOHandler(new MemoryFiles(&written)); // the exporter owns it
    if (exporter.Export(scene, formatId, exportName) != aiReturn_SUCCESS) {
        *error = exporter.GetErrorString();
        if (error->empty()) *error = std::string("assimp's exporter ") + formatId + " failed";
        return false;
    }
    for (auto& [path, bytes] : written)
        files->push_back({path, std::move(bytes)});
    return true;
}

// Eight hex digits that change with the bytes (FNV-1a, 32 bits).
std::string contentTag(const std::string& bytes) {
    uint32_t h = 2166136261u;
    for (unsigned char c : bytes)
        h = (h ^ c) * 16777619u;
    char tag[9];
    std::snprintf(tag, sizeof tag, "%08x", unsigned(h));
    return tag;
}

// A .gltf names its .bin and its texture; both are named after their contents and listed before
// the .gltf, which is put in place last. So whenever a run is killed, the .gltf on disk names
// files that belong to it: its old ones are only replaced by files of other names.
bool encodeGltf(const ExportMesh& zUp, const FormatTexture& texture, const Names& names,
                bool binary, std::vector<EncodedFile>* files, std::string* error) {
    ExportMesh mesh = zUp;
    exportMeshTurnYUp(&mesh);
    std::unique_ptr<aiScene> scene = newScene();
    addMesh(scene.get(), indexedMesh(mesh, true));

    std::string png, texturePath;
    if (texture.pixels) {
        if (!pngEncode(texture.width, texture.height, texture.components, texture.pixels,
                       size_t(texture.width) * size_t(texture.components), &png, error))
            return false;
        const std::string pngName = names.stem + "_texture-" + contentTag(png) + ".png";
        if (binary) {
            embedPng(scene.get(), png);
            texturePath = "*0";
        } else {
            texturePath = uriEscape(pngName);
            files->push_back({names.folder + pngName, std::move(png)});
        }
    }
    setMaterial(scene->mMaterials[0], texturePath, texture.components == 4);
    const std::string exportName = names.folder + uriEscape(names.stem) + names.extension;
    if (binary) return run(scene.get(), "glb2", exportName, files, error);
    std::vector<EncodedFile> written;
    if (!run(scene.get(), "gltf2", exportName, &written, error)) return false;
    const std::string binName = names.folder + names.stem + ".bin";
    EncodedFile* gltf = nullptr;
    for (EncodedFile& file : written) {
        if (file.path != binName) {
            gltf = &file;
            continue;
        }
        const std::string uri = "\"" + uriEscape(names.stem) + ".bin\"";
        const std::string tagged = names.stem + "-" + contentTag(file.bytes) + ".bin";
        file.path = names.folder + tagged;
        for (EncodedFile& other : written) {
            const size_t at = other.path != file.path ? other.bytes.find(uri) : std::string::npos;
            if (at != std::string::npos)
                other.bytes.replace(at, uri.size(), "\"" + uriEscape(tagged) + "\"");
        }
        files->push_back(std::move(file));
        file.path.clear();
    }
    if (!gltf || written.size() > 2) {
        *error = "assimp's exporter gltf2 wrote files other than a .gltf and its .bin";
        return false;
    }
    files->push_back(std::move(*gltf));
    return true;
}

} // namespace

std::string uriEscape(const std::string& name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool meshEncode(MeshFormat format, const ExportMesh& mesh, const FormatTexture& texture,
                const std::string& textureReference, const std::string& path,
                std::vector<EncodedFile>* files, std::string* error) {
    // The exporters (and several readers) cannot make sense of a model without faces.
    if (mesh.indices.empty()) {
        *error = "the mesh has no triangles to write";
        return false;
    }
    const Names names = splitName(path);
    const std::string exportName = names.folder + uriEscape(names.stem) + names.extension;
    switch (format) {
    case FORMAT_GLB:
    case FORMAT_GLTF:
        return encodeGltf(mesh, texture, names, format == FORMAT_GLB, files, error);
    case FORMAT_STL: {
        std::unique_ptr<aiScene> scene = newScene();
        addMesh(scene.get(), facetMesh(mesh));
        return run(scene.get(), "stlb", exportName, files, error);
    }
    case FORMAT_PLY: {
        // Written into a comment line of the header, which a line break would end early.
        for (unsigned char c : textureReference) {
            if (c < 0x20 || c == 0x7F) {
                *error = "the texture's name holds control characters";
                return false;
            }
        }
        std::unique_ptr<aiScene> scene = newScene();
        // PLY readers count v from the image's bottom row, the window from its top.
        addMesh(scene.get(), indexedMesh(mesh, true));
        setMaterial(scene->mMaterials[0], textureReference, false);
        return run(scene.get(), "plyb", exportName, files, error);
    }
    }
    *error = "unknown format";
    return false;
}
