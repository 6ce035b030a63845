/*
 * Takes a path from the user to a scene's geometry and hands that to the caller's work. The path
 * is resolved to delivery items, which must come down to one scene; the plug-in's road is run on
 * it as far as the generic parameters, and the sensor model is made from the resulting record. A
 * refusal at one of these stages returns its status before the work is called.
 */
#include "host/program/scene_geometry_road.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/program/delivery.h"
#include "host/program/scene_run.h"
#include "host/program/shown_names.h"

namespace {

int Refuse(const std::filesystem::path& path, const std::string& why, int status) {
  std::fprintf(stderr, "pleiades-host: %s: %s\n", TerminalText(path.string()).c_str(), TerminalText(why).c_str());
  return status;
}

}  // namespace

int WithSceneGeometry(const CommandInput& input, const std::filesystem::path& scene,
                      const std::function<int(const SceneGeometry&)>& work) {
  const std::vector<DeliveryItem> items = FindDeliveryItems({scene}, {input.dimapDocuments, input.followLinks});
  const DeliveryItem* found = nullptr;
  size_t scenes = 0;
  for (const DeliveryItem& item : items) {
    // Ends the command even when a scene was already found: a scene followed by an unreadable item
    // gives 1, not that scene's geometry.
    if (item.role == DeliveryItem::Role::kUnreadable) return Refuse(item.path, item.description, 1);
    // A duplicate named by itself is the scene the user means.
    const bool duplicateNamed = item.role == DeliveryItem::Role::kDuplicate && items.size() == 1;
    if (item.role != DeliveryItem::Role::kScene && !duplicateNamed) continue;
    // The first scene is kept while the count goes on, so that the refusal below can say how many
    // there are.
    if (found == nullptr) found = &item;
    ++scenes;
  }
  if (scenes == 0) {
    return Refuse(scene, items.empty() ? "holds no scene" : items.front().WhyNoScene(), 1);
  }
  if (scenes > 1) return Refuse(scene, "holds " + std::to_string(scenes) + " scenes; name one", 2);

  std::optional<SceneTarget> target;
  try {
    target.emplace(found->path, found->DocumentToPresent(), found->ImageToHand());
  } catch (const std::runtime_error& error) {
    return Refuse(found->path, error.what(), 1);
  }
  std::optional<SceneRoad> road;
  std::vector<std::string> printed;
  {
    // The capture spans the name query and the road, and ends with this block; the lines are
    // copied out because they go with it.
    const PrintedLines lines(&*target);
    // The host application asks the instance's name before each scene.
    const HostText instanceName = CallQueryDLLInstance(input.plugin);
    road.emplace(RunSceneRoad(input.plugin, SceneNames(target->Image()), RoadEnd::kGenericParameters));
    printed = lines.Lines();
  }
  for (const std::string& line : printed) std::fprintf(stderr, "%s\n", TerminalText(line).c_str());
  if (road->failed != RoadStep::kNone) {
    std::fprintf(stderr, "pleiades-host: %s: %s\n%s", TerminalText(found->path.string()).c_str(),
                 RoadFailureText(road->failed), PrintedChain(road->FailureReport(), *target).c_str());
    return 1;
  }
  DeliveryFile document = found->DocumentFile();
  // For a scene found by its image, the support file the road reports, if any, replaces the item's
  // own document; its path is first turned back into the one shown to the user.
  if (found->byImage && road->supportFiles.SupportFile() != nullptr) {
    document = DeliveryFile::OnDisk(target->ShownPath(PathOfHostText(road->supportFiles.SupportFile())));
  }
  std::optional<SceneGeometry> geometry;
  try {
    geometry.emplace(MakeSceneGeometry(*road, document, input.refraction));
  } catch (const geometry::GeometryError& error) {
    return Refuse(found->path, std::string("its record makes no sensor model: ") + error.what(), 1);
  }
  // The geometry is a local here, so the work must not keep the reference after it returns.
  return work(*geometry);
}
