/*
 * Two components that copy the state of another component on their object into a record and back.
 * Awake creates the record, Save refreshes it from the live component and returns a copy, and Load
 * applies a given record, so Awake has to run before Save. NodeSerializer finds its node once, in
 * Awake, and keeps it, while AudioSourceSerializer looks its source up on each call.
 */
#include "scenario/node_audio_serializers.h"

#include "map/nodes.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/core/transform.h"

namespace MOSK::Common {

// The node must already be on the object. If it is not, no record is made, and later calls to Save
// and Load only report an error.
void NodeSerializer::Awake() {
  _node = gameObject()->GetComponent<MOSK::VARN::Node>();
  if (!_node) return;
  _initialized = true;
  SavedNode record;
  record.Visible = _node->IsVisible();
  const ostrel::Vector3 p = _node->transform()->position();
  record.WorldX = p.x;
  record.WorldY = p.y;
  record.WorldZ = p.z;
  _serializedNode = record;
}

std::optional<SavedNode> NodeSerializer::Save() {
  MOSK::VARN::Node* node = _node.get();
  if (node == nullptr) {
    PrintSaveError("Unable to save null node", gameObject());
    return std::nullopt;
  }
  if (!_serializedNode) {
    PrintSaveError("No node save data", gameObject());
    return std::nullopt;
  }
  // Awake leaves the path empty; taking it at each save follows an object that was renamed or
  // moved to another parent.
  _serializedNode->GameObjectPath = FullObjectName();
  _serializedNode->Visible = node->IsVisible();
  const ostrel::Vector3 p = node->transform()->position();
  _serializedNode->WorldX = p.x;
  _serializedNode->WorldY = p.y;
  _serializedNode->WorldZ = p.z;
  return _serializedNode;
}

void NodeSerializer::Load(const SavedNode* saved) {
  if (saved == nullptr) {
    PrintLoadError("Trying to load null SavedNode", gameObject());
    return;
  }
  MOSK::VARN::Node* node = _node.get();
  if (node == nullptr) {
    PrintLoadError("Cannot load data into a null node", gameObject());
    return;
  }
  if (!_serializedNode) _serializedNode = SavedNode{};
  _serializedNode->GameObjectPath = saved->GameObjectPath;
  _serializedNode->Visible = saved->Visible;
  _serializedNode->WorldX = saved->WorldX;
  _serializedNode->WorldY = saved->WorldY;
  _serializedNode->WorldZ = saved->WorldZ;
  // Nothing here reads the type from the node. It is only kept in the record, so that the next
  // Save returns what was loaded.
  _serializedNode->NodeType = saved->NodeType;
  if (saved->Visible) {
    node->Reveal(false, 0.0f);
  } else {
    node->Hide(false, true);
  }
  // Without a tween the move ends within its first step.
  ostrel::Routine move = node->MoveTo(ostrel::Vector3{saved->WorldX, saved->WorldY, saved->WorldZ}, false, nullptr);
  // Steps the routine by hand to its end, so the node is in place when Load returns.
  while (move.MoveNext()) {
  }
}

// The path is taken only here and Save does not renew it, so the object needs its final name and
// parent by now.
void AudioSourceSerializer::Awake() {
  SavedAudioSource record;
  record.GameObjectPath = FullObjectName();
  _savedAudioSource = record;
}

std::optional<SavedAudioSource> AudioSourceSerializer::Save() {
  if (!_savedAudioSource) {
    PrintSaveError("AudioSourceSerializer has not been initialized", gameObject());
    return std::nullopt;
  }
  auto* source = gameObject()->GetComponent<ostrel::audio::AudioSource>();
  if (source == nullptr) {
    PrintSaveError("No AudioSource component on this game object", gameObject());
    return std::nullopt;
  }
  _savedAudioSource->IsPlaying = source->isPlaying();
  _savedAudioSource->Volume = source->volume();
  return _savedAudioSource;
}

void AudioSourceSerializer::Load(const SavedAudioSource* saved) {
  // A missing record is ignored without an error, unlike in NodeSerializer.
  if (saved == nullptr) return;
  auto* source = gameObject()->GetComponent<ostrel::audio::AudioSource>();
  if (source == nullptr) {
    PrintLoadError("No AudioSource component on this game object", gameObject());
    return;
  }
  // The volume comes first, so a source started below begins at the saved loudness. One that
  // already plays is not started again.
  source->SetVolume(saved->Volume);
  if (saved->IsPlaying && !source->isPlaying()) source->Play();
}

}  // namespace MOSK::Common
