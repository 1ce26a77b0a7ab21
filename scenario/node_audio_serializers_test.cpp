/*
 * Checks that each serializer reads the live state of its object and can put it back, and that a
 * missing record or component ends in a logged error instead of a crash. Both tests save once,
 * change the object or a copy of the record, and load; then they try a serializer whose object
 * lacks the component it needs.
 */
#include "scenario/node_audio_serializers.h"

#include <gtest/gtest.h>

#include "map/nodes.h"
#include "map/services_testing.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/world/render.h"
#include "platform/engine/core/transform.h"

namespace MOSK::Common {
namespace {

using ostrel::LogCapture;
using ostrel::LogType;
using ostrel::Vector3;
using VARN::GameNode;

TEST(NodeSerializerTest, CapturesAndRestoresVisibilityAndPlace) {
  ostrel::Engine engine;
  VARN::testing::MapFixture fixture;
  LogCapture log;
  auto* root = ostrel::GameObject::Create("Board");
  auto* go = ostrel::GameObject::Create("Node");
  go->transform()->SetParent(root->transform(), false);
  GameNode* node = nullptr;
  NodeSerializer* serializer = nullptr;
  {
    // The node, its child and the serializer are all added inside this scope, before the first use
    // below, since NodeSerializer looks for its node only in Awake.
    ostrel::DeferredAwakeScope defer;
    node = go->AddComponent<GameNode>();
    auto* token = ostrel::GameObject::Create("Token");
    token->transform()->SetParent(go->transform(), false);
    token->AddComponent<ostrel::MeshFilter>();
    token->AddComponent<ostrel::MeshRenderer>();
    serializer = go->AddComponent<NodeSerializer>();
  }
  // Moved after Awake has filled the record, so the values expected below can only come from Save
  // reading the node again.
  go->transform()->SetPosition(Vector3{1, 2, 3});
  node->Reveal(false, 0.0f);
  auto saved = serializer->Save();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->GameObjectPath, "Board/Node");
  EXPECT_TRUE(saved->Visible);
  EXPECT_EQ(saved->WorldZ, 3.0f);

  // Both visibility and place now differ from the record, so Load has to restore each of them.
  node->Hide(false, false);
  go->transform()->SetPosition(Vector3{9, 9, 9});
  serializer->Load(&*saved);
  EXPECT_TRUE(node->IsVisible());
  EXPECT_EQ(go->transform()->position(), (Vector3{1, 2, 3}));
  // Only the visibility differs in this copy, which sends Load down its hiding branch.
  SavedNode hidden = *saved;
  hidden.Visible = false;
  serializer->Load(&hidden);
  EXPECT_FALSE(node->IsVisible());

  serializer->Load(nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "Trying to load null SavedNode"));
  // There is no node on this object, so Awake keeps none and both Save and Load must refuse. The
  // error also names the object.
  auto* bare = ostrel::GameObject::Create("Bare")->AddComponent<NodeSerializer>();
  EXPECT_FALSE(bare->Save().has_value());
  EXPECT_TRUE(log.Contains(LogType::Error, "Save Error: Bare"));
  EXPECT_TRUE(log.Contains(LogType::Error, "Unable to save null node"));
  bare->Load(&hidden);
  EXPECT_TRUE(log.Contains(LogType::Error, "Cannot load data into a null node"));
  // The engine is declared first and so outlives the other locals; the objects are destroyed while
  // it still exists.
  ostrel::Object::DestroyImmediate(root);
  ostrel::Object::DestroyImmediate(bare->gameObject());
}

TEST(AudioSourceSerializerTest, CapturesVolumeAndPlayingState) {
  ostrel::Engine engine;
  LogCapture log;
  auto* go = ostrel::GameObject::Create("Ambience");
  auto* source = go->AddComponent<ostrel::audio::AudioSource>();
  auto* serializer = go->AddComponent<AudioSourceSerializer>();
  // Set after the serializer was added, so Save must ask the source for it. 0.25 and 0.75 are
  // exact in binary, which allows comparing with EXPECT_EQ.
  source->SetVolume(0.25f);
  auto saved = serializer->Save();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->GameObjectPath, "Ambience");
  EXPECT_FALSE(saved->IsPlaying);
  EXPECT_EQ(saved->Volume, 0.25f);
  // The copy still says not playing, so this Load changes the volume and starts nothing.
  SavedAudioSource loud = *saved;
  loud.Volume = 0.75f;
  serializer->Load(&loud);
  EXPECT_EQ(source->volume(), 0.75f);

  // Awake needs no source to make its record, so this Save gets past the first check and fails at
  // the lookup of the source.
  auto* silent = ostrel::GameObject::Create("Silent")->AddComponent<AudioSourceSerializer>();
  EXPECT_FALSE(silent->Save().has_value());
  EXPECT_TRUE(log.Contains(LogType::Error, "No AudioSource component on this game object"));
  ostrel::Object::DestroyImmediate(go);
  ostrel::Object::DestroyImmediate(silent->gameObject());
}

}  // namespace
}  // namespace MOSK::Common
