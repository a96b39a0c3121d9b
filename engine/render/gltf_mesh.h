#pragma once
// Static meshes from glTF 2.0 files (.gltf with its buffers, or .glb): every triangle primitive
// of the default scene, node transforms applied, merged into one mesh. glTF is right-handed
// with +X to the model's left; we mirror X, so a model facing +Z faces our +Z too.
#include <optional>
#include <string>

#include "engine/render/mesh.h"

namespace rf {

/// The file's geometry as one mesh, or empty with `error` set.
std::optional<Mesh> LoadGltfMesh(const std::string& path, std::string& error);

}  // namespace rf
