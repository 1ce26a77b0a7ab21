#pragma once
// Typed, named settings kept in the key-value store under "Settings." + name,
// announcing their changes, and the data asset with the six core settings.
//
// The asset is authored data ("data/settings/ApplicationSettings.json"): each
// setting is {"_name": "...", "_defaultValue": ...}, or null for the standard
// one. Its settings list is set up when the asset is enabled (loaded).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/event.h"
#include "platform/engine/text/format.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/io/scriptable_object.h"
#include "sdk/core/key_value_store.h"

namespace KelvaneNet::Foundation {

class IBaseSetting {
 public:
  virtual ~IBaseSetting() = default;
  virtual void Clear() = 0;
  virtual std::string ToString() const = 0;
};

template <typename T>
class BaseSetting : public IBaseSetting {
 public:
  using ValueType = T;

  BaseSetting() = default;
  explicit BaseSetting(std::string name, T defaultValue = T{})
      : _name(std::move(name)), _defaultValue(std::move(defaultValue)) {}

  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }

  // The stored value when the store holds the key, else the default.
  T Value() const { return KeyValueStore::HasKey(_FullPath()) ? _ReadValue() : _defaultValue; }

  // Writes, saves and announces (old, new) when the value changes.
  void SetValue(const T& value) {
    T current = Value();
    if (current == value) return;
    _WriteValue(value);
    KeyValueStore::Save();
    OnValueChanged.Invoke(current, value);
  }

  const T& DefaultValue() const { return _defaultValue; }
  void SetDefaultValue(T value) { _defaultValue = std::move(value); }

  // Deletes the stored value; announces (value, default) when they differed.
  void Clear() override {
    T current = Value();
    KeyValueStore::DeleteKey(_FullPath());
    KeyValueStore::Save();
    if (!(_defaultValue == current)) OnValueChanged.Invoke(current, _defaultValue);
  }

  std::string ToString() const override {
    return ostrel::Format("{0}={1} (default:{2})", _name, Text(Value()), Text(_defaultValue));
  }

  ostrel::Event<T, T> OnValueChanged;

 protected:
  std::string _FullPath() const { return "Settings." + _name; }
  virtual T _ReadValue() const = 0;
  virtual void _WriteValue(const T& value) = 0;

 private:
  static std::string Text(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
      return value;
    } else {
      return ostrel::ToString(value);
    }
  }

  std::string _name;
  T _defaultValue{};
};

class FloatSetting : public BaseSetting<float> {
 public:
  using BaseSetting::BaseSetting;

 protected:
  float _ReadValue() const override { return KeyValueStore::GetFloat(_FullPath(), DefaultValue()); }
  void _WriteValue(const float& value) override { KeyValueStore::SetFloat(_FullPath(), value); }
};

class IntSetting : public BaseSetting<int> {
 public:
  using BaseSetting::BaseSetting;

 protected:
  int _ReadValue() const override { return KeyValueStore::GetInt(_FullPath(), DefaultValue()); }
  void _WriteValue(const int& value) override { KeyValueStore::SetInt(_FullPath(), value); }
};

class BoolSetting : public BaseSetting<bool> {
 public:
  using BaseSetting::BaseSetting;

  static int _BoolToInt(bool value) { return value ? 1 : 0; }
  static bool _IntToBool(int value) { return value > 0; }

 protected:
  bool _ReadValue() const override {
    return _IntToBool(KeyValueStore::GetInt(_FullPath(), _BoolToInt(DefaultValue())));
  }
  void _WriteValue(const bool& value) override { KeyValueStore::SetInt(_FullPath(), _BoolToInt(value)); }
};

class StringSetting : public BaseSetting<std::string> {
 public:
  using BaseSetting::BaseSetting;

 protected:
  std::string _ReadValue() const override { return KeyValueStore::GetString(_FullPath(), DefaultValue()); }
  void _WriteValue(const std::string& value) override { KeyValueStore::SetString(_FullPath(), value); }
};

// The core settings of a game. Authored settings may be set before the asset
// is enabled; the missing ones are made with their standard names.
class ApplicationSettings : public ostrel::ScriptableObject {
 public:
  // Where the game's authored asset lives under data/.
  static constexpr std::string_view kResourcePath = "settings/ApplicationSettings";

  std::shared_ptr<FloatSetting> _music;
  std::shared_ptr<BoolSetting> _musicState;
  std::shared_ptr<FloatSetting> _sfx;
  std::shared_ptr<BoolSetting> _sfxState;
  std::shared_ptr<IntSetting> _animationLevel;
  std::shared_ptr<BoolSetting> _fullScreen;

  // Registers the asset type (once) and loads the authored asset through
  // Resources; null (logged) when it is missing or malformed.
  static std::shared_ptr<ApplicationSettings> Load(std::string_view path = kResourcePath);
  static void RegisterDataAsset();

  // When the asset is enabled (loaded).
  void OnEnable() override;

  void Clear();
  std::string ToString() const;

  FloatSetting& Music() const { return *_music; }
  BoolSetting& MusicState() const { return *_musicState; }
  FloatSetting& Sfx() const { return *_sfx; }
  BoolSetting& SfxState() const { return *_sfxState; }
  IntSetting& AnimationLevel() const { return *_animationLevel; }
  BoolSetting& FullScreen() const { return *_fullScreen; }

  const std::vector<std::shared_ptr<IBaseSetting>>& BaseSettings() const { return _baseSettings; }

 private:
  void _PopulateCoreSettingsList();

  std::vector<std::shared_ptr<IBaseSetting>> _baseSettings;
};

OSTREL_FIELDS(ApplicationSettings, _music, _musicState, _sfx, _sfxState, _animationLevel, _fullScreen)

}  // namespace KelvaneNet::Foundation

// The authored form of a setting: null for none, else its name and default.
template <class S>
  requires std::is_base_of_v<KelvaneNet::Foundation::IBaseSetting, S>
struct ostrel::JsonCodec<std::shared_ptr<S>> {
  static constexpr FieldKind kind = FieldKind::Custom;

  static Json Write(const std::shared_ptr<S>& setting) {
    if (!setting) return Json(nullptr);
    Json out = Json::object();
    out["_name"] = setting->Name();
    out["_defaultValue"] = JsonCodec<typename S::ValueType>::Write(setting->DefaultValue());
    return out;
  }

  static void Read(const Json& json, std::shared_ptr<S>& setting, const std::string& path) {
    if (json.is_null()) {
      setting.reset();
      return;
    }
    json_detail::ExpectObject(json, path);
    static constexpr std::string_view kKeys[] = {"_name", "_defaultValue"};
    json_detail::CheckKeys(json, kKeys, path);
    auto read = std::make_shared<S>();
    std::string name;
    json_detail::ReadMember(json, "_name", name, path);
    typename S::ValueType value{};
    json_detail::ReadMember(json, "_defaultValue", value, path);
    read->SetName(std::move(name));
    read->SetDefaultValue(std::move(value));
    setting = std::move(read);
  }
};
