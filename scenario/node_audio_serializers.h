#pragma once
// Serializers of a board node's visibility and place, and of an audio
// source's playing state and volume. Like every serializer they also capture
// their object's transform.

#include <optional>

#include "scenario/scene_capture.h"

namespace MOSK::VARN {
class Node;
}
namespace ostrel::audio {
class AudioSource;
}

namespace MOSK::Common {

class NodeSerializer : public SerializerBase {
 public:
  void Awake() override;
  // The node's path, visibility and world position; nullopt (a save error) without a node.
  virtual std::optional<SavedNode> Save();
  // Reveals (no animation, no delay) or hides (no tween, with the pre-hide
  // animation) the node, then puts it at the saved place without a tween.
  virtual void Load(const SavedNode* saved);

 private:
  ostrel::Ref<MOSK::VARN::Node> _node;
  std::optional<SavedNode> _serializedNode;
  bool _initialized = false;
};

class AudioSourceSerializer : public SerializerBase {
 public:
  SceneSerializer* RegisteredSceneSerializer = nullptr;

  void Awake() override;
  std::optional<SavedAudioSource> Save();
  // Sets the volume and starts the source when the record says playing; a
  // source that plays while the record says not playing is left playing.
  void Load(const SavedAudioSource* saved);

 private:
  std::optional<SavedAudioSource> _savedAudioSource;
};

}  // namespace MOSK::Common
