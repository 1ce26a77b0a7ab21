#pragma once
// Texts shared by the cloud save engine, its game layer and the account's
// per-game data.

namespace MOSK::Core::CloudSave {

struct CloudSaveConstants {
  static constexpr const char* VARN_APP_ID = "varn";
  static constexpr const char* CLOUD_DATETIME_FORMAT = "yyyy-MM-dd_HH-mm-ss";
  static constexpr const char* CLOUD_REQUEST_UPLOAD = "upload/";
  static constexpr const char* CLOUD_REQUEST_DOWNLOAD = "download/";
  static constexpr const char* CLOUD_REQUEST_DELETE = "delete/";
  static constexpr const char* CLOUD_REQUEST_LIST = "list/";
  static constexpr const char* CLOUD_PATH_FORMAT = "{0}/{1}";
  static constexpr const char* CLOUD_DELETED_GUIDS = "DeletedGUIDs";
};

}  // namespace MOSK::Core::CloudSave
