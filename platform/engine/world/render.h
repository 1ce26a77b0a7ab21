#pragma once
// Render state: meshes, shaders, materials and the components that carry
// them (renderers, mesh filters, sprite renderers, lights, particle systems).
// Nothing is drawn here; a backend reads this state. The headless backend
// keeps state only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math/bounds.h"
#include "platform/engine/math/color.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/world/texture.h"
#include "platform/engine/math/vector.h"

namespace ostrel {

// ---------------------------------------------------------------- Mesh

class Mesh : public Object {
 public:
  Mesh() : Object("") {}
  explicit Mesh(std::string name) : Object(std::move(name)) {}
  // A copy with its own instance id (the engine's Instantiate of a mesh).
  Mesh(const Mesh& other);

  const std::vector<Vector3>& vertices() const { return vertices_; }
  // Setting vertices recalculates the bounds.
  void SetVertices(std::vector<Vector3> vertices);
  const std::vector<int>& triangles() const { return triangles_; }
  // Index triples into the vertices. A count that is not a multiple of 3 or
  // an index outside the vertices is refused with a logged error.
  bool SetTriangles(std::vector<int> triangles);
  const std::vector<Vector2>& uv() const { return uv_; }
  void SetUV(std::vector<Vector2> uv);
  const std::vector<Vector3>& normals() const { return normals_; }
  void SetNormals(std::vector<Vector3> normals);
  const std::vector<Color>& colors() const { return colors_; }
  void SetColors(std::vector<Color> colors);
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

  // Local bounds; SetBounds overrides them until the next recalculation.
  Bounds bounds() const { return bounds_; }
  void SetBounds(const Bounds& bounds) { bounds_ = bounds; }
  void RecalculateBounds();
  // Area-weighted face normals per vertex (clockwise front faces).
  void RecalculateNormals();
  void Clear();

 private:
  std::vector<Vector3> vertices_;
  std::vector<int> triangles_;
  std::vector<Vector2> uv_;
  std::vector<Vector3> normals_;
  std::vector<Color> colors_;
  Bounds bounds_;
};

// ---------------------------------------------------------------- Shader

class Shader : public Object {
 public:
  // Stable ids for property names, shared by every material; the same name
  // always gives the same id within a run.
  static int PropertyToID(std::string_view name);
  // "" for an id no name was given.
  static std::string IDToPropertyName(int id);

  // The registered shader of that name, created (queue 2000, no declared
  // properties) on first use. Never null.
  static std::shared_ptr<Shader> Find(std::string_view name);
  // Declares a shader with its default queue and the properties it reads,
  // with their default values. Replaces an earlier declaration's content.
  struct FloatProperty {
    std::string name;
    float value;
  };
  struct ColorProperty {
    std::string name;
    Color value;
  };
  static std::shared_ptr<Shader> Register(std::string_view name, int renderQueue,
                                          std::vector<FloatProperty> floats,
                                          std::vector<ColorProperty> colors = {},
                                          std::vector<std::string> textures = {});

  int renderQueue() const { return render_queue_; }
  bool HasProperty(int id) const;
  bool FindFloatDefault(int id, float* value) const;
  bool FindColorDefault(int id, Color* value) const;

  explicit Shader(std::string name) : Object(std::move(name)) {}

 private:
  int render_queue_ = 2000;
  std::map<int, float> floats_;
  std::map<int, Color> colors_;
  std::vector<int> textures_;
};

// ---------------------------------------------------------------- properties

// Named shader inputs shared by materials and property blocks.
class ShaderPropertySheet {
 public:
  void SetFloat(int id, float value) { floats_[id] = value; }
  void SetColor(int id, const Color& value) { colors_[id] = value; }
  void SetVector(int id, const Vector4& value) { vectors_[id] = value; }
  void SetTexture(int id, std::shared_ptr<Texture> texture) { textures_[id] = std::move(texture); }
  void SetTextureOffset(int id, const Vector2& offset) { offsets_[id] = offset; }
  void SetTextureScale(int id, const Vector2& scale) { scales_[id] = scale; }

  bool FindFloat(int id, float* value) const;
  bool FindColor(int id, Color* value) const;
  bool FindVector(int id, Vector4* value) const;
  bool FindTexture(int id, std::shared_ptr<Texture>* value) const;
  bool FindTextureOffset(int id, Vector2* value) const;
  bool FindTextureScale(int id, Vector2* value) const;
  bool Has(int id) const;
  bool empty() const;
  void Clear();
  // Ids of every property set, ascending.
  std::vector<int> ids() const;

 private:
  std::map<int, float> floats_;
  std::map<int, Color> colors_;
  std::map<int, Vector4> vectors_;
  std::map<int, std::shared_ptr<Texture>> textures_;
  std::map<int, Vector2> offsets_;
  std::map<int, Vector2> scales_;
};

// ---------------------------------------------------------------- Material

class Material : public Object {
 public:
  explicit Material(std::shared_ptr<Shader> shader);
  explicit Material(std::string_view shaderName);
  // A copy of every setting under the same name, with its own instance id.
  Material(const Material& other);

  const std::shared_ptr<Shader>& shader() const { return shader_; }
  // Keeps the property values (the queue follows the new shader when it is -1).
  void SetShader(std::shared_ptr<Shader> shader);

  // The value set, or the shader's default (2000) while it is -1.
  int renderQueue() const;
  // Values below -1 are clamped to -1, above 5000 to 5000.
  void SetRenderQueue(int queue);
  int rawRenderQueue() const { return render_queue_; }

  // Set on this material, or declared by its shader.
  bool HasProperty(int id) const;
  bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }

  // Reads fall back to the shader's default, then to 0 / clear / null.
  float GetFloat(int id) const;
  float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
  void SetFloat(int id, float value) { sheet_.SetFloat(id, value); }
  void SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyToID(name), value); }
  // Integers are stored as floats, as the engine does.
  int GetInt(int id) const;
  int GetInt(std::string_view name) const { return GetInt(Shader::PropertyToID(name)); }
  void SetInt(int id, int value) { sheet_.SetFloat(id, static_cast<float>(value)); }
  void SetInt(std::string_view name, int value) { SetInt(Shader::PropertyToID(name), value); }
  Color GetColor(int id) const;
  Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
  void SetColor(int id, const Color& value) { sheet_.SetColor(id, value); }
  void SetColor(std::string_view name, const Color& value) { SetColor(Shader::PropertyToID(name), value); }
  Vector4 GetVector(int id) const;
  Vector4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
  void SetVector(int id, const Vector4& value) { sheet_.SetVector(id, value); }
  void SetVector(std::string_view name, const Vector4& value) { SetVector(Shader::PropertyToID(name), value); }
  std::shared_ptr<Texture> GetTexture(int id) const;
  std::shared_ptr<Texture> GetTexture(std::string_view name) const { return GetTexture(Shader::PropertyToID(name)); }
  void SetTexture(int id, std::shared_ptr<Texture> texture) { sheet_.SetTexture(id, std::move(texture)); }
  void SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    SetTexture(Shader::PropertyToID(name), std::move(texture));
  }
  // Offset defaults to (0, 0), scale to (1, 1).
  Vector2 GetTextureOffset(int id) const;
  Vector2 GetTextureOffset(std::string_view name) const { return GetTextureOffset(Shader::PropertyToID(name)); }
  void SetTextureOffset(int id, const Vector2& offset) { sheet_.SetTextureOffset(id, offset); }
  void SetTextureOffset(std::string_view name, const Vector2& offset) {
    SetTextureOffset(Shader::PropertyToID(name), offset);
  }
  Vector2 GetTextureScale(int id) const;
  Vector2 GetTextureScale(std::string_view name) const { return GetTextureScale(Shader::PropertyToID(name)); }
  void SetTextureScale(int id, const Vector2& scale) { sheet_.SetTextureScale(id, scale); }
  void SetTextureScale(std::string_view name, const Vector2& scale) {
    SetTextureScale(Shader::PropertyToID(name), scale);
  }

  // "_MainTex" and "_Color".
  std::shared_ptr<Texture> mainTexture() const { return GetTexture(MainTexId()); }
  void SetMainTexture(std::shared_ptr<Texture> texture) { SetTexture(MainTexId(), std::move(texture)); }
  Vector2 mainTextureOffset() const { return GetTextureOffset(MainTexId()); }
  void SetMainTextureOffset(const Vector2& v) { SetTextureOffset(MainTexId(), v); }
  Vector2 mainTextureScale() const { return GetTextureScale(MainTexId()); }
  void SetMainTextureScale(const Vector2& v) { SetTextureScale(MainTexId(), v); }
  Color color() const;
  void SetColor(const Color& c) { SetColor(ColorId(), c); }

  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;
  std::vector<std::string> shaderKeywords() const { return keywords_; }

  // Copies every property value and keyword of other (not the shader or queue).
  void CopyPropertiesFromMaterial(const Material& other);

  const ShaderPropertySheet& properties() const { return sheet_; }

  static int MainTexId();
  static int ColorId();

 private:
  std::shared_ptr<Shader> shader_;
  int render_queue_ = -1;
  ShaderPropertySheet sheet_;
  std::vector<std::string> keywords_;
};

// Per-renderer overrides that do not instantiate a material.
class MaterialPropertyBlock {
 public:
  void SetFloat(int id, float v) { sheet_.SetFloat(id, v); }
  void SetFloat(std::string_view name, float v) { SetFloat(Shader::PropertyToID(name), v); }
  void SetInt(int id, int v) { sheet_.SetFloat(id, static_cast<float>(v)); }
  void SetInt(std::string_view name, int v) { SetInt(Shader::PropertyToID(name), v); }
  void SetColor(int id, const Color& v) { sheet_.SetColor(id, v); }
  void SetColor(std::string_view name, const Color& v) { SetColor(Shader::PropertyToID(name), v); }
  void SetVector(int id, const Vector4& v) { sheet_.SetVector(id, v); }
  void SetVector(std::string_view name, const Vector4& v) { SetVector(Shader::PropertyToID(name), v); }
  void SetTexture(int id, std::shared_ptr<Texture> t) { sheet_.SetTexture(id, std::move(t)); }
  void SetTexture(std::string_view name, std::shared_ptr<Texture> t) {
    SetTexture(Shader::PropertyToID(name), std::move(t));
  }
  // Missing values read as 0, clear, zero and null.
  float GetFloat(int id) const;
  float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
  int GetInt(int id) const;
  int GetInt(std::string_view name) const { return GetInt(Shader::PropertyToID(name)); }
  Color GetColor(int id) const;
  Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
  Vector4 GetVector(int id) const;
  Vector4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
  std::shared_ptr<Texture> GetTexture(int id) const;
  std::shared_ptr<Texture> GetTexture(std::string_view name) const { return GetTexture(Shader::PropertyToID(name)); }
  bool HasProperty(int id) const { return sheet_.Has(id); }
  bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }
  bool isEmpty() const { return sheet_.empty(); }
  void Clear() { sheet_.Clear(); }
  const ShaderPropertySheet& properties() const { return sheet_; }

 private:
  ShaderPropertySheet sheet_;
};

// ---------------------------------------------------------------- components

class MeshFilter : public Component {
 public:
  const std::shared_ptr<Mesh>& sharedMesh() const { return shared_mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    shared_mesh_ = std::move(mesh);
    owns_instance_ = false;
  }
  // A copy of the shared mesh made on first access and kept for this filter
  // (an empty mesh when there is none).
  std::shared_ptr<Mesh> mesh();
  void SetMesh(std::shared_ptr<Mesh> mesh) {
    shared_mesh_ = std::move(mesh);
    owns_instance_ = true;
  }

 private:
  std::shared_ptr<Mesh> shared_mesh_;
  bool owns_instance_ = false;
};

class Renderer : public Behaviour {
 public:
  std::shared_ptr<Material> sharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<Material> material);
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
  // The renderer's own copy of its first material, made on first access
  // ("<name> (Instance)"); later reads return the same copy. Null without a material.
  std::shared_ptr<Material> material();
  // Assigns as the renderer's own material (no further copy is made).
  void SetMaterial(std::shared_ptr<Material> material);
  // Own copies of every material, as material() does for the first.
  std::vector<std::shared_ptr<Material>> materials();

  // World bounds: the local bounds through the transform; an empty box at
  // the position when there is nothing to measure.
  virtual Bounds bounds() const;
  virtual Bounds localBounds() const { return Bounds(); }
  virtual bool HasLocalBounds() const { return false; }

  int sortingOrder() const { return sorting_order_; }
  void SetSortingOrder(int order) { sorting_order_ = order; }
  const std::string& sortingLayerName() const { return sorting_layer_name_; }
  void SetSortingLayerName(std::string name) { sorting_layer_name_ = std::move(name); }
  int sortingLayerID() const { return sorting_layer_id_; }
  void SetSortingLayerID(int id) { sorting_layer_id_ = id; }

  void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
  // Copies the renderer's block into block (cleared first).
  void GetPropertyBlock(MaterialPropertyBlock& block) const { block = block_; }
  bool HasPropertyBlock() const { return !block_.isEmpty(); }

 private:
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<bool> instanced_;
  int sorting_order_ = 0;
  std::string sorting_layer_name_ = "Default";
  int sorting_layer_id_ = 0;
  MaterialPropertyBlock block_;
};

// Draws the mesh of the MeshFilter on the same object.
class MeshRenderer : public Renderer {
 public:
  Bounds localBounds() const override;
  bool HasLocalBounds() const override;
};

class SkinnedMeshRenderer : public Renderer {
 public:
  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }
  Bounds localBounds() const override;
  bool HasLocalBounds() const override { return mesh_ != nullptr; }

 private:
  std::shared_ptr<Mesh> mesh_;
};

class SpriteRenderer : public Renderer {
 public:
  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }
  Color color() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  bool flipX() const { return flip_x_; }
  void SetFlipX(bool v) { flip_x_ = v; }
  bool flipY() const { return flip_y_; }
  void SetFlipY(bool v) { flip_y_ = v; }
  Bounds localBounds() const override;
  bool HasLocalBounds() const override { return sprite_ != nullptr; }

 private:
  std::shared_ptr<Sprite> sprite_;
  Color color_ = Color::white;
  bool flip_x_ = false;
  bool flip_y_ = false;
};

enum class LightType { Spot = 0, Directional = 1, Point = 2, Area = 3 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

class Light : public Behaviour {
 public:
  LightType type() const { return type_; }
  void SetType(LightType t) { type_ = t; }
  float intensity() const { return intensity_; }
  void SetIntensity(float v) { intensity_ = v < 0.0f ? 0.0f : v; }
  Color color() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  float range() const { return range_; }
  void SetRange(float v) { range_ = v < 0.0f ? 0.0f : v; }
  float spotAngle() const { return spot_angle_; }
  void SetSpotAngle(float v) { spot_angle_ = v < 1.0f ? 1.0f : (v > 179.0f ? 179.0f : v); }
  LightShadows shadows() const { return shadows_; }
  void SetShadows(LightShadows s) { shadows_ = s; }
  int cullingMask() const { return culling_mask_; }
  void SetCullingMask(int mask) { culling_mask_ = mask; }

 private:
  LightType type_ = LightType::Point;
  float intensity_ = 1.0f;
  Color color_ = Color::white;
  float range_ = 10.0f;
  float spot_angle_ = 30.0f;
  LightShadows shadows_ = LightShadows::None;
  int culling_mask_ = -1;
};

enum class ParticleSystemStopBehavior { StopEmittingAndClear = 0, StopEmitting = 1 };

// Playback state of a particle effect. Particles are not simulated; their
// count is state (Emit adds, Clear removes, and they die startLifetime after
// emission stops), so that "is it still playing" reads as the engine's does.
class ParticleSystem : public Component {
 public:
  struct MainModule {
    float duration = 5.0f;
    bool loop = true;
    float startDelay = 0.0f;
    float startLifetime = 5.0f;
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    Color startColor = Color::white;
    float simulationSpeed = 1.0f;
    bool useUnscaledTime = false;
    bool playOnAwake = true;
    int maxParticles = 1000;
  };
  struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10.0f;
  };

  MainModule& main() { return main_; }
  const MainModule& main() const { return main_; }
  EmissionModule& emission() { return emission_; }
  const EmissionModule& emission() const { return emission_; }

  // withChildren also reaches the particle systems below this object.
  void Play(bool withChildren = true);
  void Pause(bool withChildren = true);
  void Stop(bool withChildren = true,
            ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
  void Clear(bool withChildren = true);
  // Adds particles (up to maxParticles).
  void Emit(int count);
  // Advances playback by t seconds as if that much time had passed.
  void Simulate(float t, bool withChildren = true, bool restart = true);

  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  // Stopped and no particles left.
  bool isStopped() const { return state_ == State::Stopped && particle_count_ == 0; }
  bool isEmitting() const;
  // Playing, or particles still alive.
  bool IsAlive(bool withChildren = true) const;
  int particleCount() const { return particle_count_; }
  float time() const { return time_; }
  void SetTime(float t) { time_ = t < 0.0f ? 0.0f : t; }

  void OnEnable() override;
  void Update() override;

 private:
  enum class State { Stopped, Playing, Paused };
  void Advance(float dt);
  template <typename F>
  void ForSelfAndChildren(bool withChildren, F&& fn);

  MainModule main_;
  EmissionModule emission_;
  State state_ = State::Stopped;
  float time_ = 0.0f;
  float linger_ = 0.0f;  // seconds until stopped particles die
  int particle_count_ = 0;
};

}  // namespace ostrel
