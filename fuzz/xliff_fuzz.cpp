// XLIFF string tables of the SDK (shipped, and written by translators' tools).
#include "fuzz/fuzz_support.h"
#include "sdk/core/localization.h"

// Feeds each input to the target-language lookup and to the table parser, and builds the
// translation map only when parsing yields a model. Nothing is asserted, so only a crash or a
// sanitizer report counts as failure.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using KelvaneNet::Foundation::Localization::LocalizationDataModel;
  using KelvaneNet::Foundation::Localization::XliffUtility;
  const std::string_view text = varn::fuzz::Text(data, size);
  (void)XliffUtility::GetXliffTargetLangFromXml(text);
  auto model = LocalizationDataModel::CreateModelFromString(text, "Localization/fuzz");
  if (model) (void)model->KeyToTranslation();
  return 0;
}
