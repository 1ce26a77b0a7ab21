#pragma once
// Capture and restore of what the scenario graphs change in a scene: each
// graph's active state and variables, the global graph variables, and the
// placement of marked scene objects.
//
// Objects are found again by their full scene path ("Adventure/Nodes/N1"),
// which only finds active objects: an object inactive at restore time keeps
// its scene state. Mismatches between a save and the scene (counts, missing
// variables or states) are tolerated without a message, so that saves of an
// older build still load.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/math/vector.h"

namespace ostrel::graphs {
class FsmComponent;
}

namespace MOSK::Common {

// --- Records ---------------------------------------------------------------------

struct SavedVariable {
  std::string Name;
};

struct SavedFsmBool : SavedVariable {
  bool Value = false;
  SavedFsmBool() = default;
  SavedFsmBool(std::string name, bool value) : SavedVariable{std::move(name)}, Value(value) {}
};
struct SavedFsmInt : SavedVariable {
  int Value = 0;
  SavedFsmInt() = default;
  SavedFsmInt(std::string name, int value) : SavedVariable{std::move(name)}, Value(value) {}
};
struct SavedFsmFloat : SavedVariable {
  float Value = 0.0f;
  SavedFsmFloat() = default;
  SavedFsmFloat(std::string name, float value) : SavedVariable{std::move(name)}, Value(value) {}
};
struct SavedFsmString : SavedVariable {
  std::string Value;
  SavedFsmString() = default;
  SavedFsmString(std::string name, std::string value) : SavedVariable{std::move(name)}, Value(std::move(value)) {}
};
struct SavedFsmVector3 : SavedVariable {
  ostrel::Vector3 Value{};
  SavedFsmVector3() = default;
  SavedFsmVector3(std::string name, ostrel::Vector3 value) : SavedVariable{std::move(name)}, Value(value) {}
};

// One graph's state, or (with the first three texts empty) the global variables.
// An entry whose Name is empty is an unfilled slot.
struct SavedFsm {
  std::string Name;
  std::string GameObjectPath;
  std::string ActiveStateName;
  std::vector<SavedFsmBool> BoolVars;
  std::vector<SavedFsmInt> IntVars;
  std::vector<SavedFsmFloat> FloatVars;
  std::vector<SavedFsmString> StringVars;
  std::vector<SavedFsmVector3> Vec3Vars;

  // Set Value of every entry of that kind with that name.
  void UpdateBool(std::string_view name, bool value);
  void UpdateInt(std::string_view name, int value);
  void UpdateFloat(std::string_view name, float value);
  void UpdateString(std::string_view name, const std::string& value);
  void UpdateVector3(std::string_view name, const ostrel::Vector3& value);
  // Takes other's names, active state and values (see the capture rules).
  void Copy(const SavedFsm* other);
};

struct SavedTransform {
  std::string GameObjectPath;
  ostrel::Vector3 Position{};      // world
  ostrel::Quaternion Rotation{};   // world
  ostrel::Vector3 Scale{1, 1, 1};  // local
};

struct SavedNode {
  std::string GameObjectPath;
  int NodeType = 0;
  bool Visible = false;
  float WorldX = 0, WorldY = 0, WorldZ = 0;
};

struct SavedAudioSource {
  std::string GameObjectPath;
  bool IsPlaying = false;
  float Volume = 0;
};

struct SerializedScene {
  std::vector<SavedFsm> FSMSaveData;
  std::vector<SavedTransform> TransformSaveData;

  SavedFsm* FindFsm(std::string_view path);
  SavedTransform* FindTransform(std::string_view path);
};

OSTREL_FIELDS(SavedVariable, Name)
OSTREL_FIELDS_DERIVED(SavedFsmBool, SavedVariable, Value)
OSTREL_FIELDS_DERIVED(SavedFsmInt, SavedVariable, Value)
OSTREL_FIELDS_DERIVED(SavedFsmFloat, SavedVariable, Value)
OSTREL_FIELDS_DERIVED(SavedFsmString, SavedVariable, Value)
OSTREL_FIELDS_DERIVED(SavedFsmVector3, SavedVariable, Value)
OSTREL_FIELDS(SavedFsm, Name, GameObjectPath, ActiveStateName, BoolVars, IntVars, FloatVars, StringVars, Vec3Vars)
OSTREL_FIELDS(SavedTransform, GameObjectPath, Position, Rotation, Scale)
OSTREL_FIELDS(SavedNode, GameObjectPath, NodeType, Visible, WorldX, WorldY, WorldZ)
OSTREL_FIELDS(SavedAudioSource, GameObjectPath, IsPlaying, Volume)
OSTREL_FIELDS(SerializedScene, FSMSaveData, TransformSaveData)

// --- Serializer components ---------------------------------------------------------

class ITransformSerializer {
 public:
  virtual ~ITransformSerializer() = default;
  virtual ostrel::Vector3 Position() const = 0;
  virtual ostrel::Quaternion Rotation() const = 0;
  virtual ostrel::Vector3 Scale() const = 0;
  virtual SavedTransform SaveTransform() = 0;
  virtual void LoadTransform(const SavedTransform* saved) = 0;
  virtual ostrel::GameObject* GetGameObject() const = 0;
};

class SceneSerializer;

// Captures and restores its object's transform.
class SerializerBase : public ostrel::Behaviour, public ITransformSerializer {
 public:
  ostrel::Vector3 Position() const override;
  ostrel::Quaternion Rotation() const override;
  ostrel::Vector3 Scale() const override;
  SavedTransform SaveTransform() override;
  // Local scale first, then world position and rotation together.
  void LoadTransform(const SavedTransform* saved) override;
  ostrel::GameObject* GetGameObject() const override { return gameObject(); }

  // The object's scene path, computed on first use and kept.
  const std::string& FullObjectName();

  // "Load Error: <object>: <message>" (or without the object) as errors.
  static void PrintLoadError(std::string_view message, const ostrel::GameObject* object);
  static void PrintSaveError(std::string_view message, const ostrel::GameObject* object);
  // Emit nothing (see the file comment).
  static void PrintLoadWarning(std::string_view, const ostrel::GameObject*) {}
  static void PrintSaveWarning(std::string_view, const ostrel::GameObject*) {}

 protected:
  SavedTransform _serializedTransform;
  std::string _fullNamePath;
};

class TransformSerializer : public SerializerBase {};

// The state graphs of its object, one kept record per graph.
class FsmSerializer : public SerializerBase {
 public:
  SceneSerializer* RegisteredSceneSerializer = nullptr;

  void Awake() override { Initialize(); }
  // Once: collects the graph components of the object.
  void Initialize();
  void StartFSMs();
  ostrel::graphs::FsmComponent* GetGraphFsm(std::string_view name) const;
  int IndexOfFSM(const ostrel::graphs::FsmComponent* fsm) const;

  const std::vector<SavedFsm>& Save();
  void Load(const SavedFsm* saved);
  void Load(const std::vector<SavedFsm>& saved);

  // Captures one graph into toUpdate; false (nothing changed) for no graph.
  static bool SerializeFsm(const ostrel::graphs::FsmComponent* fsm, SavedFsm& toUpdate);
  static std::optional<SavedFsm> SerializeFsm(const ostrel::graphs::FsmComponent* fsm);
  // Restores one graph from a record and starts it.
  static void RestoreFsm(ostrel::graphs::FsmComponent* fsm, const SavedFsm* saved);

 private:
  static void LoadActiveState(ostrel::graphs::FsmComponent* fsm, const std::string& stateName);
  SavedFsm* GetCachedFsm(std::string_view name);

  std::vector<ostrel::Ref<ostrel::graphs::FsmComponent>> _allFsms;
  std::vector<SavedFsm> _cachedFsms;
  bool _cached = false;
  bool _initialized = false;
};

// The registry of the serializers under an adventure's object.
class SceneSerializer {
 public:
  SceneSerializer() = default;

  void RegisterAll(ostrel::Transform* root);
  void UnregisterAll(ostrel::Transform* root);
  void Register(FsmSerializer* serializer);
  void Register(ITransformSerializer* serializer);
  void Unregister(FsmSerializer* serializer);
  void Unregister(ITransformSerializer* serializer);
  bool IsRegistered(const FsmSerializer* serializer) const;

  const SerializedScene& Save();
  // Transforms, then graphs, then activation; keeps the record.
  void Load(const SerializedScene& scene);
  const SerializedScene& serializedScene() const { return _serializedScene; }

 private:
  std::vector<ostrel::Ref<FsmSerializer>> _fsmSerializers;
  // Components behind the interface, kept by their component handle.
  std::vector<std::pair<ostrel::Ref<ostrel::Component>, ITransformSerializer*>> _transformSerializers;
  SerializedScene _serializedScene;
};

// The global graph variables as one SavedFsm, and their starting values.
class GlobalVariablesSerializer {
 public:
  const SavedFsm& Save();
  void Load(const SavedFsm* saved);

  // Once per run: the starting values of the bool, int, string and Vector3 globals.
  static void StoreGlobalDefaults();
  // Back to the stored values; float globals keep theirs. For the moves to the
  // title screen only: on the move from the game to the rest scene it would
  // reset the campaign's lore, party name and tutorial flag before the backup save.
  static void RestoreGlobalDefaults();
  static bool HasStoredGlobalsDefaults();

 private:
  static void PrintGlobalsLoadError(std::string_view text);
  SavedFsm _cachedFsm;
  bool _captured = false;
};

}  // namespace MOSK::Common
