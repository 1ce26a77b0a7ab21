#pragma once
// Typed, named settings kept in the key-value store under "Settings." + name,
// announcing their changes, and the data asset with the six core settings.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/format.h"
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
class ApplicationSettings {
 public:
  std::shared_ptr<FloatSetting> _music;
  std::shared_ptr<BoolSetting> _musicState;
  std::shared_ptr<FloatSetting> _sfx;
  std::shared_ptr<BoolSetting> _sfxState;
  std::shared_ptr<IntSetting> _animationLevel;
  std::shared_ptr<BoolSetting> _fullScreen;

  // When the asset is enabled (loaded).
  void OnEnable();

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

}  // namespace KelvaneNet::Foundation
