/*
 * Holds the data that renderers draw from and the rules for sharing it: checked mesh geometry,
 * shader defaults keyed by integer id, materials that lay their own values over those defaults,
 * and particle playback. Property names become process-wide ids through one locked table, and
 * property reads take the id. Meshes and materials stay shared by pointer until a filter or
 * renderer is asked for its own, which swaps in a private copy and flags it. Particle systems
 * track a state, a clock and a count, moved forward by elapsed time.
 */
#include "platform/engine/world/render.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "platform/engine/core/debug.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"

namespace ostrel {

// ---------------------------------------------------------------- Mesh

Mesh::Mesh(const Mesh& other)
    : Object(other.name()),
      vertices_(other.vertices_),
      triangles_(other.triangles_),
      uv_(other.uv_),
      normals_(other.normals_),
      colors_(other.colors_),
      bounds_(other.bounds_) {}

// Replaces the positions only. UVs, normals and colors keep their old lengths, so a caller that
// changes the vertex count has to update them too.
void Mesh::SetVertices(std::vector<Vector3> vertices) {
  vertices_ = std::move(vertices);
  // Triangles that now point past the vertices would be unsafe to read.
  const int n = vertexCount();
  // Only the upper limit needs a test, because SetTriangles refuses negative indices. Going from 4
  // vertices to 3 with an index of 3 in use drops the whole list, not just that triangle.
  if (std::any_of(triangles_.begin(), triangles_.end(), [n](int i) { return i >= n; })) {
    Debug::LogError("Mesh.vertices: fewer vertices than the triangles use; the triangles of '" + name() +
                    "' were cleared.");
    triangles_.clear();
  }
  RecalculateBounds();
}

// Accepts all or nothing: on false the old triangles and bounds stay. Set the vertices first,
// since indices are checked against the current count. An empty list passes and removes every
// triangle.
bool Mesh::SetTriangles(std::vector<int> triangles) {
  if (triangles.size() % 3 != 0) {
    Debug::LogError("Mesh.triangles: the index count of '" + name() + "' is not a multiple of 3.");
    return false;
  }
  const int n = vertexCount();
  for (int i : triangles) {
    if (i < 0 || i >= n) {
      Debug::LogError("Mesh.triangles: some indices of '" + name() +
                      "' are referencing out of bounds vertices.");
      return false;
    }
  }
  triangles_ = std::move(triangles);
  RecalculateBounds();
  return true;
}

void Mesh::SetUV(std::vector<Vector2> uv) { uv_ = std::move(uv); }
void Mesh::SetNormals(std::vector<Vector3> normals) { normals_ = std::move(normals); }
void Mesh::SetColors(std::vector<Color> colors) { colors_ = std::move(colors); }

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds();
    return;
  }
  // Seeding from a real vertex keeps the origin out of the box: x values 5 and 7 give 5 to 7, not
  // 0 to 7.
  Vector3 mn = vertices_[0], mx = vertices_[0];
  for (const Vector3& v : vertices_) {
    mn = Vector3::Min(mn, v);
    mx = Vector3::Max(mx, v);
  }
  bounds_.SetMinMax(mn, mx);
}

// Builds smooth normals by adding each triangle's face normal to its three corners, then
// normalizing the sums. The cross product is left unscaled, so its length grows with the
// triangle's area and larger faces pull harder on a shared vertex.
void Mesh::RecalculateNormals() {
  std::vector<Vector3> n(vertices_.size(), Vector3::zero);
  // Adding to t avoids subtracting from an unsigned size, which would wrap around for an empty
  // list.
  for (size_t t = 0; t + 2 < triangles_.size(); t += 3) {
    const int a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
    Vector3 face = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    n[a] += face;
    n[b] += face;
    n[c] += face;
  }
  for (Vector3& v : n) v = v.normalized();
  normals_ = std::move(n);
}

void Mesh::Clear() {
  vertices_.clear();
  triangles_.clear();
  uv_.clear();
  normals_.clear();
  colors_.clear();
  bounds_ = Bounds();
}

// ---------------------------------------------------------------- Shader

namespace {

// An id is an index into names plus the starting offset, so names may only grow; removing or
// reordering entries would change what existing ids mean. Hold the mutex for both containers.
struct PropertyTable {
  std::mutex mutex;
  std::unordered_map<std::string, int> ids;
  std::vector<std::string> names;
};

// The local static is built on first use, so initializers of globals elsewhere can ask for ids at
// any time.
PropertyTable& Properties() {
  static PropertyTable table;
  return table;
}

// The transparent comparator lets find take a string_view without building a string. The table's
// shared_ptr keeps a shader alive even when no material uses it.
struct ShaderTable {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders;
};

ShaderTable& Shaders() {
  static ShaderTable table;
  return table;
}

// Ids start high so that a small integer mistaken for an id finds nothing.
constexpr int kFirstPropertyId = 1000;

}  // namespace

// The first new name gets 1000, the next 1001, and a repeated name gets its earlier id. Ids follow
// the order of first use, so they can differ between runs and should not be saved.
int Shader::PropertyToID(std::string_view name) {
  PropertyTable& t = Properties();
  std::lock_guard<std::mutex> lock(t.mutex);
  std::string key(name);
  auto it = t.ids.find(key);
  if (it != t.ids.end()) return it->second;
  int id = kFirstPropertyId + static_cast<int>(t.names.size());
  t.ids.emplace(key, id);
  t.names.push_back(std::move(key));
  return id;
}

// An id that was never handed out gives an empty string; 999, for example, becomes index -1 and is
// rejected.
std::string Shader::IDToPropertyName(int id) {
  PropertyTable& t = Properties();
  std::lock_guard<std::mutex> lock(t.mutex);
  const int index = id - kFirstPropertyId;
  if (index < 0 || index >= static_cast<int>(t.names.size())) return {};
  return t.names[static_cast<size_t>(index)];
}

// Never returns null: an unknown name creates and stores a new shader. A misspelled name therefore
// shows up as a shader without registered properties, not as a failed lookup.
std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  ShaderTable& t = Shaders();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.shaders.find(name);
  if (it != t.shaders.end()) return it->second;
  auto shader = std::make_shared<Shader>(std::string(name));
  t.shaders.emplace(std::string(name), shader);
  return shader;
}

// Fills in the object that Find returns, so materials that already hold this shader see the new
// values. Registering a name again replaces its earlier properties instead of merging with them.
std::shared_ptr<Shader> Shader::Register(std::string_view name, int renderQueue,
                                         std::vector<FloatProperty> floats,
                                         std::vector<ColorProperty> colors,
                                         std::vector<std::string> textures) {
  // Find releases the shader lock before PropertyToID takes the property lock, so the two are
  // never held together and cannot deadlock.
  std::shared_ptr<Shader> shader = Find(name);
  shader->render_queue_ = renderQueue;
  shader->floats_.clear();
  shader->colors_.clear();
  shader->textures_.clear();
  // If a name is listed twice, the later value wins.
  for (auto& f : floats) shader->floats_[PropertyToID(f.name)] = f.value;
  for (auto& c : colors) shader->colors_[PropertyToID(c.name)] = c.value;
  for (auto& t : textures) shader->textures_.push_back(PropertyToID(t));
  return shader;
}

bool Shader::HasProperty(int id) const {
  return floats_.count(id) != 0 || colors_.count(id) != 0 ||
         std::find(textures_.begin(), textures_.end(), id) != textures_.end();
}

// On a miss the output is left untouched. The pointer must not be null, unlike in the property
// sheet's lookups.
bool Shader::FindFloatDefault(int id, float* value) const {
  auto it = floats_.find(id);
  if (it == floats_.end()) return false;
  *value = it->second;
  return true;
}

bool Shader::FindColorDefault(int id, Color* value) const {
  auto it = colors_.find(id);
  if (it == colors_.end()) return false;
  *value = it->second;
  return true;
}

// ---------------------------------------------------------------- ShaderPropertySheet

namespace {
// A null output pointer turns the lookup into a presence test. A miss leaves the output unchanged,
// and the getters rely on that to preload their fallback values.
template <typename M, typename V>
bool FindIn(const M& map, int id, V* value) {
  auto it = map.find(id);
  if (it == map.end()) return false;
  if (value) *value = it->second;
  return true;
}
}  // namespace

bool ShaderPropertySheet::FindFloat(int id, float* v) const { return FindIn(floats_, id, v); }
bool ShaderPropertySheet::FindColor(int id, Color* v) const { return FindIn(colors_, id, v); }
bool ShaderPropertySheet::FindVector(int id, Vector4* v) const { return FindIn(vectors_, id, v); }
bool ShaderPropertySheet::FindTexture(int id, std::shared_ptr<Texture>* v) const { return FindIn(textures_, id, v); }
bool ShaderPropertySheet::FindTextureOffset(int id, Vector2* v) const { return FindIn(offsets_, id, v); }
bool ShaderPropertySheet::FindTextureScale(int id, Vector2* v) const { return FindIn(scales_, id, v); }

// One id can sit in several maps at once, such as a texture with its own offset and scale, so each
// map is checked.
bool ShaderPropertySheet::Has(int id) const {
  return floats_.count(id) || colors_.count(id) || vectors_.count(id) || textures_.count(id) ||
         offsets_.count(id) || scales_.count(id);
}

bool ShaderPropertySheet::empty() const {
  return floats_.empty() && colors_.empty() && vectors_.empty() && textures_.empty() && offsets_.empty() &&
         scales_.empty();
}

void ShaderPropertySheet::Clear() { *this = ShaderPropertySheet(); }

std::vector<int> ShaderPropertySheet::ids() const {
  std::vector<int> out;
  for (auto& [k, v] : floats_) out.push_back(k);
  for (auto& [k, v] : colors_) out.push_back(k);
  for (auto& [k, v] : vectors_) out.push_back(k);
  for (auto& [k, v] : textures_) out.push_back(k);
  for (auto& [k, v] : offsets_) out.push_back(k);
  for (auto& [k, v] : scales_) out.push_back(k);
  // unique only removes neighboring duplicates, so the sort has to come first. A texture id that
  // also has an offset and a scale is pushed three times and returned once.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// ---------------------------------------------------------------- Material

int Material::MainTexId() {
  // The static keeps the id after the first call, so later calls skip the table's lock and string
  // lookup.
  static const int id = Shader::PropertyToID("_MainTex");
  return id;
}

int Material::ColorId() {
  static const int id = Shader::PropertyToID("_Color");
  return id;
}

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {
  // From here on shader_ is never null. The queue and property getters dereference it unchecked,
  // and SetShader ignores null to keep it so.
  if (!shader_) shader_ = Shader::Find("Standard");
  SetName(shader_->name());
}

Material::Material(std::string_view shaderName) : Material(Shader::Find(shaderName)) {}

Material::Material(const Material& other)
    : Object(other.name()),
      shader_(other.shader_),
      render_queue_(other.render_queue_),
      sheet_(other.sheet_),
      keywords_(other.keywords_) {}

// Property values stay in the sheet across a shader change, so they still override the new
// shader's defaults for the same ids.
void Material::SetShader(std::shared_ptr<Shader> shader) {
  if (shader) shader_ = std::move(shader);
}

int Material::renderQueue() const { return render_queue_ >= 0 ? render_queue_ : shader_->renderQueue(); }

// Any negative queue means "use the shader's", and -1 is its stored form: -50 becomes -1, while
// 6000 becomes 5000.
void Material::SetRenderQueue(int queue) { render_queue_ = std::clamp(queue, -1, 5000); }

bool Material::HasProperty(int id) const { return sheet_.Has(id) || shader_->HasProperty(id); }

// The material's own value comes first, then the shader's default, then zero.
float Material::GetFloat(int id) const {
  float v = 0.0f;
  if (sheet_.FindFloat(id, &v)) return v;
  if (shader_->FindFloatDefault(id, &v)) return v;
  return 0.0f;
}

// Rounds to the nearest integer, with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int Material::GetInt(int id) const { return static_cast<int>(std::lround(GetFloat(id))); }

Color Material::GetColor(int id) const {
  Color c;
  if (sheet_.FindColor(id, &c)) return c;
  Vector4 v;
  // Colors and vectors are read as two views of one property, so a vector set on the material
  // still beats the shader's default color. GetVector does the same with the order swapped.
  if (sheet_.FindVector(id, &v)) return Color(v);
  if (shader_->FindColorDefault(id, &c)) return c;
  return Color(0, 0, 0, 0);
}

Vector4 Material::GetVector(int id) const {
  Vector4 v;
  if (sheet_.FindVector(id, &v)) return v;
  Color c;
  if (sheet_.FindColor(id, &c)) return Vector4(c.r, c.g, c.b, c.a);
  if (shader_->FindColorDefault(id, &c)) return Vector4(c.r, c.g, c.b, c.a);
  return Vector4();
}

// Shaders list texture ids without a default texture, so this can return null even where
// HasProperty is true.
std::shared_ptr<Texture> Material::GetTexture(int id) const {
  std::shared_ptr<Texture> t;
  sheet_.FindTexture(id, &t);
  return t;
}

Vector2 Material::GetTextureOffset(int id) const {
  Vector2 v(0, 0);
  sheet_.FindTextureOffset(id, &v);
  return v;
}

Vector2 Material::GetTextureScale(int id) const {
  // A missing scale must read as one, not zero, or the texture coordinates would collapse to a
  // point.
  Vector2 v(1, 1);
  sheet_.FindTextureScale(id, &v);
  return v;
}

// Falls back to white, which leaves a tint unchanged, whereas GetColor falls back to transparent
// black.
Color Material::color() const {
  Color c;
  if (sheet_.FindColor(ColorId(), &c) || shader_->FindColorDefault(ColorId(), &c)) return c;
  return Color::white;
}

void Material::EnableKeyword(std::string_view keyword) {
  // The check keeps the list free of duplicates.
  if (!IsKeywordEnabled(keyword)) keywords_.emplace_back(keyword);
}

void Material::DisableKeyword(std::string_view keyword) {
  keywords_.erase(std::remove(keywords_.begin(), keywords_.end(), keyword), keywords_.end());
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
  return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

// Copies values and keywords only; the shader, render queue and name stay as they were.
void Material::CopyPropertiesFromMaterial(const Material& other) {
  if (&other == this) return;
  sheet_ = other.sheet_;
  keywords_ = other.keywords_;
}

// ---------------------------------------------------------------- MaterialPropertyBlock

float MaterialPropertyBlock::GetFloat(int id) const {
  // A block has no shader behind it, so an unset property reads as zero, not as a shader default.
  float v = 0.0f;
  sheet_.FindFloat(id, &v);
  return v;
}
int MaterialPropertyBlock::GetInt(int id) const { return static_cast<int>(std::lround(GetFloat(id))); }
Color MaterialPropertyBlock::GetColor(int id) const {
  Color c(0, 0, 0, 0);
  sheet_.FindColor(id, &c);
  return c;
}
Vector4 MaterialPropertyBlock::GetVector(int id) const {
  Vector4 v;
  sheet_.FindVector(id, &v);
  return v;
}
std::shared_ptr<Texture> MaterialPropertyBlock::GetTexture(int id) const {
  std::shared_ptr<Texture> t;
  sheet_.FindTexture(id, &t);
  return t;
}

// ---------------------------------------------------------------- MeshFilter

std::shared_ptr<Mesh> MeshFilter::mesh() {
  // The first call replaces the shared mesh with a private copy, or with an empty mesh if there
  // was none, so edits do not reach other filters. Later calls return the same copy.
  if (!owns_instance_) {
    shared_mesh_ = shared_mesh_ ? std::make_shared<Mesh>(*shared_mesh_) : std::make_shared<Mesh>();
    // Copying a mesh that is already an instance must not stack the suffix into "Rock Instance
    // Instance".
    if (shared_mesh_->name().find(" Instance") == std::string::npos)
      shared_mesh_->SetName(shared_mesh_->name() + " Instance");
    owns_instance_ = true;
  }
  return shared_mesh_;
}

// ---------------------------------------------------------------- Renderer

std::shared_ptr<Material> Renderer::sharedMaterial() const {
  return materials_.empty() ? nullptr : materials_[0];
}

// Changes slot 0 only. materials_ and instanced_ must keep equal lengths, and the cleared flag
// makes the next material() call copy the new material.
void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  if (materials_.empty()) {
    materials_.push_back(std::move(material));
    instanced_.push_back(false);
  } else {
    materials_[0] = std::move(material);
    instanced_[0] = false;
  }
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
  materials_ = std::move(materials);
  instanced_.assign(materials_.size(), false);
}

std::shared_ptr<Material> Renderer::material() {
  if (materials_.empty() || !materials_[0]) return nullptr;
  if (!instanced_[0]) {
    // The copy takes over the slot, so sharedMaterial() returns it too from now on, while other
    // renderers keep the original.
    auto copy = std::make_shared<Material>(*materials_[0]);
    copy->SetName(materials_[0]->name() + " (Instance)");
    materials_[0] = std::move(copy);
    instanced_[0] = true;
  }
  return materials_[0];
}

void Renderer::SetMaterial(std::shared_ptr<Material> material) {
  SetSharedMaterial(std::move(material));
  // Marks the material as this renderer's own, so material() hands it back without copying. The
  // call above guarantees that slot 0 exists.
  instanced_[0] = materials_[0] != nullptr;
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
  for (size_t i = 0; i < materials_.size(); ++i) {
    // Empty slots stay null so that indices still match, and slots that already hold a copy are
    // not copied again.
    if (!materials_[i] || instanced_[i]) continue;
    auto copy = std::make_shared<Material>(*materials_[i]);
    copy->SetName(materials_[i]->name() + " (Instance)");
    materials_[i] = std::move(copy);
    instanced_[i] = true;
  }
  return materials_;
}

Bounds Renderer::bounds() const {
  const Transform* t = transform();
  // With nothing to measure, the result is a zero-size box at the object's position.
  if (!HasLocalBounds()) return Bounds(t ? t->position() : Vector3::zero, Vector3::zero);
  const Bounds local = localBounds();
  const Matrix4x4 m = t->localToWorldMatrix();
  const Vector3 c = local.center, e = local.extents;
  Bounds world(m.MultiplyPoint3x4(c), Vector3::zero);
  // All eight corners are transformed because rotation can push any of them outermost: a unit cube
  // turned 45 degrees about one axis needs a box about 1.41 wide. The bits of i pick the signs, so
  // i = 5 is +x, -y, +z.
  for (int i = 0; i < 8; ++i) {
    Vector3 corner(c.x + ((i & 1) ? e.x : -e.x), c.y + ((i & 2) ? e.y : -e.y), c.z + ((i & 4) ? e.z : -e.z));
    world.Encapsulate(m.MultiplyPoint3x4(corner));
  }
  return world;
}

Bounds MeshRenderer::localBounds() const {
  const MeshFilter* f = GetComponent<MeshFilter>();
  return f && f->sharedMesh() ? f->sharedMesh()->bounds() : Bounds();
}

// Lets bounds() tell a missing mesh from a mesh whose box is empty.
bool MeshRenderer::HasLocalBounds() const {
  const MeshFilter* f = GetComponent<MeshFilter>();
  return f != nullptr && f->sharedMesh() != nullptr;
}

Bounds SkinnedMeshRenderer::localBounds() const { return mesh_ ? mesh_->bounds() : Bounds(); }

Bounds SpriteRenderer::localBounds() const {
  if (!sprite_) return Bounds();
  Bounds b = sprite_->bounds();
  // Flipping mirrors around the local origin, so an off-center sprite moves to the other side: a
  // center x of 0.3 becomes -0.3. The size does not change.
  if (flip_x_) b.center.x = -b.center.x;
  if (flip_y_) b.center.y = -b.center.y;
  return b;
}

// ---------------------------------------------------------------- ParticleSystem

template <typename F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& fn) {
  // Without a game object there is no hierarchy to walk, so only this system is affected.
  if (!withChildren || gameObject() == nullptr) {
    fn(*this);
    return;
  }
  for (ParticleSystem* p : GetComponentsInChildren<ParticleSystem>(true)) fn(*p);
}

void ParticleSystem::Play(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
    // Only a stopped system rewinds; a paused one resumes from where it was.
    if (p.state_ == State::Stopped) {
      p.time_ = 0.0f;
      p.linger_ = 0.0f;
    }
    p.state_ = State::Playing;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
    // A stopped system is left alone, since turning it to Paused would make IsAlive report true.
    if (p.state_ == State::Playing) p.state_ = State::Paused;
  });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
  ForSelfAndChildren(withChildren, [behavior](ParticleSystem& p) {
    p.state_ = State::Stopped;
    p.time_ = 0.0f;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) {
      p.particle_count_ = 0;
      p.linger_ = 0.0f;
    } else {
      // Particles already out may finish their lives. With 10 particles and a lifetime of 2, the
      // count stays at 10 until Advance has used up 2 seconds, then drops to 0.
      p.linger_ = p.particle_count_ > 0 ? std::max(0.0f, p.main_.startLifetime) : 0.0f;
    }
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
    p.particle_count_ = 0;
    p.linger_ = 0.0f;
  });
}

void ParticleSystem::Emit(int count) {
  if (count <= 0) return;
  const int cap = std::max(0, main_.maxParticles);
  // The sum is done in long long so that a huge count cannot overflow before the cap applies.
  particle_count_ = static_cast<int>(std::min<long long>(cap, static_cast<long long>(particle_count_) + count));
  // While stopped, Advance removes particles only through linger_, so a burst has to start that
  // timer. Taking the maximum never shortens a wait already running.
  if (state_ == State::Stopped && particle_count_ > 0)
    linger_ = std::max(linger_, std::max(0.0f, main_.startLifetime));
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
  ForSelfAndChildren(withChildren, [t, restart](ParticleSystem& p) {
    if (restart) {
      p.time_ = 0.0f;
      p.particle_count_ = 0;
      p.linger_ = 0.0f;
    }
    // Advance moves the clock only while Playing, so the state is set for the step and then
    // paused, which keeps later frames from adding time. A one-shot effect that ends within the
    // step stays Stopped.
    p.state_ = State::Playing;
    p.Advance(t);
    if (p.state_ == State::Playing) p.state_ = State::Paused;
  });
}

// A one-shot effect stops emitting before it stops playing: with duration 5 and lifetime 2, this
// turns false at 5 while the state stays Playing until 7.
bool ParticleSystem::isEmitting() const {
  return state_ == State::Playing && emission_.enabled && (main_.loop || time_ < main_.duration);
}

bool ParticleSystem::IsAlive(bool withChildren) const {
  // A paused system counts as alive even with no particles.
  if (state_ != State::Stopped || particle_count_ > 0) return true;
  if (!withChildren || gameObject() == nullptr) return false;
  for (ParticleSystem* p : GetComponentsInChildren<ParticleSystem>(true))
    if (p != this && (p->state_ != State::Stopped || p->particle_count_ > 0)) return true;
  return false;
}

void ParticleSystem::OnEnable() {
  // Activation restarts an effect that plays on awake.
  if (main_.playOnAwake) {
    Clear(false);
    // Play rewinds the clock only from Stopped, so this must come first.
    state_ = State::Stopped;
    Play(false);
  }
}

void ParticleSystem::Update() {
  float dt = main_.useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
  // A negative speed is treated as zero and freezes the system.
  Advance(dt * std::max(0.0f, main_.simulationSpeed));
}

void ParticleSystem::Advance(float dt) {
  // Written as a negated test so that NaN is rejected along with zero and negative steps.
  if (!(dt > 0.0f)) return;
  if (state_ == State::Playing) {
    time_ += dt;
    if (main_.loop) {
      // Wrapping keeps the overshoot: with duration 5, a clock reaching 5.2 continues at 0.2. The
      // guard avoids fmod by zero, which would turn the clock into NaN.
      if (main_.duration > 0.0f) time_ = std::fmod(time_, main_.duration);
    } else if (time_ >= main_.duration + std::max(0.0f, main_.startLifetime)) {
      // Emission ended at the duration; the last particles have died too.
      state_ = State::Stopped;
      time_ = 0.0f;
      particle_count_ = 0;
      linger_ = 0.0f;
    }
  } else if (state_ == State::Stopped && linger_ > 0.0f) {
    // Counts down the wait set by Stop or Emit, then drops all remaining particles at once.
    linger_ -= dt;
    if (linger_ <= 0.0f) {
      linger_ = 0.0f;
      particle_count_ = 0;
    }
  }
}

}  // namespace ostrel
