#pragma once
// Scene-file support of the render components: their field tables, the enums they use, and
// the texture, mesh and material asset loaders.
namespace rf {

/// Registers every render type with the scene reflection; main thread, before any load.
/// Asset paths: textures are image files ("assets/textures/crate.png"), meshes are glTF files
/// (.gltf, .glb) or "primitive:Cube" (Sphere, Capsule, Cylinder, Cone, Plane, Quad), materials
/// are JSON files of Material fields.
void RegisterRenderTypes();

}  // namespace rf
