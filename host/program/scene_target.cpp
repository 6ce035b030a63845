#include "host/program/scene_target.h"

SceneTarget::SceneTarget(const std::filesystem::path& named, bool dimapDocument) : named_(named) {
  if (dimapDocument) presented_.emplace(named);
}

const std::filesystem::path& SceneTarget::Image() const noexcept { return presented_ ? presented_->Image() : named_; }

std::string SceneTarget::ShownName(const std::string& pluginName) const {
  if (presented_ && pluginName == presented_->SupportFile().string()) return presented_->Document().string();
  return pluginName;
}
