/*
 * Backs ICloudSaveBackend with public maps, sets and flags that a test fills beforehand and
 * inspects afterwards. Each request wraps its effect on the stored objects in a closure and hands
 * it to Run, which logs the request, settles whether it fails, and finishes it on the spot or
 * queues it for ReleaseHeld. One name, the operation, a space and the key, serves the call log and
 * the failing and held sets. Failure is settled when a request starts, but its effect on the
 * objects comes when it finishes.
 */
#pragma once
// An in-memory cloud for the cloud save tests: each request's callback runs
// only when it succeeds and its task always completes, at once or when the
// test releases a held request.

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "online/cloud_save_controller.h"
#include "platform/cloud/cloud_operation.h"

namespace MOSK::Core::CloudSave::testing {

using V = std::vector<std::string>;
using ostrel::cloud::CloudOperation;
using ostrel::cloud::CloudOutcome;

std::string Md5(const std::string& bytes);

std::string ReadFile(const std::string& path);

class FakeCloud : public ICloudSaveBackend {
 public:
  explicit FakeCloud(std::string downloads) : downloads_(std::move(downloads)) {}

  bool IsNetworkReachable() const override { return reachable; }
  bool IsSignedIn() const override { return signedIn; }
  bool IsSessionReady() const override { return ready; }
  std::string IdentityId() const override { return "eu-west-1:id"; }

  CloudTask ListObjects(std::function<void(const std::vector<ostrel::cloud::S3Object>&)> onComplete) override {
    // The list is built inside the closure, so a held listing shows the objects as they are at its
    // release.
    return Run("list", "", [this, onComplete] {
      std::vector<ostrel::cloud::S3Object> listed;
      // Adds the identity prefix that the keys in objects lack, as "eu-west-1:id/SLOT/LogA.txt".
      for (const auto& [key, bytes] : objects) listed.push_back({IdentityId() + "/" + key, Md5(bytes), bytes.size(), ""});
      for (const auto& key : extraKeys) listed.push_back({key, "\"0123\"", 0, ""});
      onComplete(listed);
    });
  }
  CloudTask UploadObject(const std::string& localPath, const std::string& key, const CloudMetadata& metadata,
                         std::function<void(const std::string&)> onComplete) override {
    const std::string bytes = ReadFile(localPath);  // the bytes as they were when the upload started
    if (metadata != CloudMetadata{{"x-amz-meta-title", ""}}) badMetadata = true;
    return Run("put", key, [this, key, bytes, onComplete] {
      objects[key] = bytes;
      onComplete(Md5(bytes));
    });
  }
  CloudTask DownloadObject(const std::string& key, std::function<void(const std::string&)> onComplete) override {
    // Looked up when the request starts: a held download of an absent object still fails if an
    // upload stores it before the release.
    const bool missing = objects.count(key) == 0;
    return Run("get", key, [this, key, onComplete] {
      // The counter gives every download its own file: dl1, dl2 and so on.
      const std::string path = downloads_ + "/dl" + std::to_string(++downloaded);
      std::ofstream(path, std::ios::binary) << objects[key];
      onComplete(path);
    }, missing);
  }
  CloudTask DeleteObject(const std::string& key, std::function<void()> onComplete) override {
    return Run("delete", key, [this, key, onComplete] {
      objects.erase(key);
      onComplete();
    });
  }

  // Completes the held requests (in order), successfully unless they fail.
  void ReleaseHeld() {
    // Taken out first, because a callback may start another held request. That one joins the
    // emptied queue and waits for the next release, and the loop's list stays untouched.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& finish : pending) finish();
  }
  std::size_t HeldCount() const { return pending_.size(); }

  std::map<std::string, std::string> objects;  // keys without the identity prefix
  V extraKeys;                                 // listed as they are
  std::set<std::string> failing;               // "put SLOT/LogA.txt", "list ", ...
  std::set<std::string> held;
  V calls;
  bool reachable = true, signedIn = true, ready = true;
  int downloaded = 0;
  bool badMetadata = false;  // an upload came without the title pair

 private:
  CloudTask Run(const std::string& op, const std::string& key, std::function<void()> success, bool fail = false) {
    // A listing has no key, so its name is "list " with the trailing space.
    const std::string name = op + " " + key;
    calls.push_back(name);
    auto task = std::make_shared<CloudOperation<bool>>();
    fail = fail || failing.count(name) != 0;
    // Captured by value, since a held request finishes long after Run has returned.
    auto finish = [task, success, fail] {
      // The callback comes before Finish, so whoever waits on the task finds its effects already
      // in place.
      if (!fail) success();
      task->Finish(fail ? CloudOutcome::Transport("Injected", "fault") : CloudOutcome::Success(200, 1), !fail);
    };
    if (held.count(name) != 0) {
      pending_.push_back(finish);
    } else {
      finish();
    }
    return task;
  }
  std::string downloads_;
  std::vector<std::function<void()>> pending_;
};


}  // namespace MOSK::Core::CloudSave::testing
